#pragma once
// A private program directory, registry and runtime directory for one
// harness process, as the tests have, and a way to hand the input over as a
// file where the parser reads files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarrivo::fuzz {

// Sets up the process once (idempotent); returns the program directory.
const std::string& FuzzHome();
// Writes the input to `relative` below the program directory and returns the
// full path.
std::string WriteInput(std::string_view relative, const std::uint8_t* data, std::size_t size);

}  // namespace tarrivo::fuzz
