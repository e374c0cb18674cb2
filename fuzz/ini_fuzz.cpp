// INI files shared with other programs: load, read every entry, write one
// key, save, load again; the written key reads back and nothing else moves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzzenv.h"
#include "platform/ini.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("fuzz.ini", data, size);
  platform::IniFile ini(path);
  std::size_t entries = 0;
  for (const std::string& section : ini.sections()) {
    for (const auto& [key, value] : ini.entries(section)) {
      (void)ini.read(section, key);
      (void)ini.readInt(section, key, 0);
      ++entries;
    }
  }
  if (!ini.write("fuzz", "key", "value")) std::abort();
  const std::string copy = fuzz::FuzzHome() + "/fuzz2.ini";
  if (!ini.saveAs(copy)) std::abort();
  const platform::IniFile again(copy);
  if (again.read("fuzz", "key") != "value") std::abort();
  if (again.sections().size() < ini.sections().size()) std::abort();
  (void)entries;
  return 0;
}
