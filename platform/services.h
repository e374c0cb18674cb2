#pragma once
// Test support: forget every cached service state (registry connection,
// program directory, injected clock) so that the next call reads the
// environment again.

namespace tarrivo::platform {
void resetServices();
}
