/*
 * Gives each harness process a throwaway directory tree under TMPDIR (or /tmp) and points the
 * program's home, registry, runtime and cache variables at it. It also sets the power-off and open
 * commands to true, clears the phone book and log variables, and then resets the platform
 * services. WriteInput calls FuzzHome first, so every input file lands inside that home.
 */
#include "fuzzenv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/services.h"

namespace tarrivo::fuzz {

const std::string& FuzzHome() {
  static const std::string home = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarrivo-fuzz-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the created directory; if the
    // directory cannot be made, the run stops.
    if (!mkdtemp(pattern.data())) std::abort();
    const std::string root = pattern;
    const std::string dir = root + "/home";
    std::filesystem::create_directories(dir + "/setting");
    std::filesystem::create_directories(root + "/run");
    setenv("TARRIVO_HOME", dir.c_str(), 1);
    setenv("TARRIVO_REGISTRY", (dir + "/registry.db").c_str(), 1);
    setenv("TARRIVO_REGISTRY_SYNC", "off", 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("TARRIVO_POWEROFF_CMD", "true", 1);
    setenv("TARRIVO_OPEN_CMD", "true", 1);
    unsetenv("TARRIVO_PHONEBOOK");
    unsetenv("TARRIVO_LOG");
    platform::resetServices();
    // The directory goes with the process.
    static const struct Remove {
      std::string path;
      ~Remove() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
      }
    } remove{root};
    return dir;
  }();
  return home;
}

std::string WriteInput(std::string_view relative, const std::uint8_t* data, std::size_t size) {
  const std::string path = FuzzHome() + "/" + std::string(relative);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace tarrivo::fuzz
