// The phone book (an INI file of dial-up entries, copied between machines):
// every entry it lists, its properties and its dial parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzenv.h"
#include "platform/ras.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("fuzz.pbk", data, size);
  std::vector<platform::RASENTRYNAMEA> entries;
  platform::DWORD cb = 0, count = 0;
  platform::RasEnumEntriesA(path, &entries, &cb, &count);
  entries.assign(count, {});
  if (platform::RasEnumEntriesA(path, &entries, &cb, &count) != 0) return 0;
  if (entries.size() < count) std::abort();
  for (platform::DWORD i = 0; i < count; ++i) {
    platform::RASENTRYA entry;
    (void)platform::RasGetEntryPropertiesA(path, entries[i].szEntryName, &entry);
    platform::RASDIALPARAMSA params;
    params.szEntryName = entries[i].szEntryName;
    bool hasPassword = false;
    (void)platform::RasGetEntryDialParamsA(path, &params, &hasPassword);
  }
  return 0;
}
