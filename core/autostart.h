#pragma once
// Start with the system: a text value under HKEY_LOCAL_MACHINE's Run key that
// holds the path of the monitor. The monitor writes it on its first run; the
// configuration program writes or deletes it with its check box.

#include <string_view>

namespace tarrivo::core {

inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValue = "Tarrivo";

}  // namespace tarrivo::core
