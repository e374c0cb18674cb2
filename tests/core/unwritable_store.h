#pragma once
// While it lives, the registry store is a path that cannot be opened (the
// test's program directory itself), so every write fails as it does on a
// full or broken disk.

#include <cstdlib>
#include <string>

#include "platform/registry.h"

namespace tarrivo::testing {

class UnwritableStore {
 public:
  explicit UnwritableStore(const std::string& directory) {
    if (const char* was = std::getenv("TARRIVO_REGISTRY")) was_ = was;
    setenv("TARRIVO_REGISTRY", directory.c_str(), 1);
    platform::RegResetStore();
  }
  ~UnwritableStore() {
    setenv("TARRIVO_REGISTRY", was_.c_str(), 1);
    platform::RegResetStore();
  }
  UnwritableStore(const UnwritableStore&) = delete;
  UnwritableStore& operator=(const UnwritableStore&) = delete;

 private:
  std::string was_;
};

}  // namespace tarrivo::testing
