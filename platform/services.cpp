#include "platform/services.h"

#include "platform/clock.h"
#include "platform/registry.h"

namespace tarrivo::platform {

// The path helpers read the environment on every call and the iconv caches
// depend on nothing that changes, so the registry connection and the clock
// are all there is to forget.
void resetServices() {
  RegResetStore();
  setClock(nullptr);
}

}  // namespace tarrivo::platform
