#pragma once
// The six global hot keys of the monitor: their registry values, defaults and
// the parsing of a stored text such as "Ctrl+F11".

#include <array>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace tarrivo::monitor {

inline constexpr unsigned MOD_ALT = 0x0001;
inline constexpr unsigned MOD_CONTROL = 0x0002;
inline constexpr unsigned MOD_SHIFT = 0x0004;
inline constexpr unsigned VK_F1 = 0x70;  // VK_F1..VK_F12 are consecutive

struct HotKeySpec {
  unsigned modifiers = 0;  // MOD_* or 0
  unsigned virtualKey = 0;  // VK_F1..VK_F12, or 0 for anything else
  std::string atomText;     // modifier + "_" + key, as stored
};

// Splits at the first "+": the part before is the modifier ("alt", "ctrl",
// "shift", compared without case; anything else is none), the part after
// the key ("f1".."f12"; anything else is key code 0). Without "+" there is
// no modifier and the whole text is the key.
HotKeySpec ParseHotKey(std::string_view text);

// The registry values of hot keys 1 to 6 (index 0 is hot key 1).
inline constexpr std::array<const core::settings::TextSetting*, 6> kHotKeyValues = {
    &core::settings::root::hotkeyDial1,   &core::settings::root::hotkeyDial2,
    &core::settings::root::hotkeyHangup,  &core::settings::root::hotkeyToolbox,
    &core::settings::root::hotkeyhistory, &core::settings::root::hotkeymail,
};

}  // namespace tarrivo::monitor
