// Backup files (".fbk") from outside: checked; an accepted file is written
// again and reads back as the same settings; applying it to the registry and
// exporting the registry gives a file that is accepted too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/formats/backupfile.h"
#include "fuzzenv.h"

using namespace tarrivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::FuzzHome();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto backup = core::ParseBackup(bytes, &error);
  if (!backup) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string written = core::FormatBackup(*backup);
  const auto again = core::ParseBackup(written, &error);
  if (!again) {
    std::fprintf(stderr, "written again, refused: %s\n%s", error.c_str(), written.c_str());
    std::abort();
  }
  // Every value and list the first read carried, the second carries alike.
  for (std::size_t i = 0; i < backup->values.size(); ++i)
    if (backup->values[i] && again->values[i] != backup->values[i]) std::abort();
  for (std::size_t i = 0; i < backup->lists.size(); ++i)
    if (backup->lists[i] && again->lists[i] != backup->lists[i]) std::abort();
  core::WriteBackupToRegistry(*backup);
  if (!core::ParseBackup(core::FormatBackup(core::ReadBackupFromRegistry()), &error)) std::abort();
  return 0;
}
