#pragma once
// Start with the system: a text value under HKEY_LOCAL_MACHINE's Run key that
// holds the path of the monitor. The monitor writes it on its first run; the
// configuration program writes or deletes it with its check box.

#include <string_view>

#include "core/settings.h"

namespace tarrivo::core {

// Below HKEY_LOCAL_MACHINE; declared with the other settings.
inline constexpr std::string_view kRunKey = settings::run::key.path;
inline constexpr std::string_view kRunValue = settings::run::Tarrivo.name;

}  // namespace tarrivo::core
