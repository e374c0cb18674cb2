// REGEDIT4 import (registry fixtures, restored settings). Whatever imports
// must export, and the export must import again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzenv.h"
#include "platform/registry.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzHome();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!platform::RegImportText(text, &error)) return 0;
  std::string exported;
  if (!platform::RegExportText("", &exported, &error)) std::abort();
  if (!platform::RegImportText(exported, &error)) std::abort();
  // The next input starts from empty hives.
  for (platform::HKEY hive : {platform::HKEY_LOCAL_MACHINE, platform::HKEY_CURRENT_USER, platform::HKEY_DYN_DATA}) {
    std::string name;
    while (platform::RegEnumKeyExA(hive, 0, &name) == 0) {
      if (platform::RegDeleteKeyA(hive, name) != 0) std::abort();
    }
  }
  return 0;
}
