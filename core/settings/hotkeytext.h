#pragma once
// The six global hot keys: their registry values, defaults and the text form
// "Ctrl+F11" the configuration program writes and the monitor parses.

#include <array>
#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace tarrivo::core {

inline constexpr unsigned MOD_ALT = 0x0001;
inline constexpr unsigned MOD_CONTROL = 0x0002;
inline constexpr unsigned MOD_SHIFT = 0x0004;
inline constexpr unsigned VK_F1 = 0x70;  // VK_F1..VK_F12 are consecutive

struct HotKeySpec {
  unsigned modifiers = 0;   // MOD_* or 0
  unsigned virtualKey = 0;  // VK_F1..VK_F12, or 0 for anything else
  std::string atomText;     // modifier + "_" + key, as stored
};

// Splits at the first "+": the part before is the modifier ("alt", "ctrl",
// "shift", compared without case; anything else is none), the part after
// the key ("f1".."f12"; anything else is key code 0). Without "+" there is
// no modifier and the whole text is the key.
HotKeySpec ParseHotKey(std::string_view text);

// The registry values of hot keys 1 to 6 (index 0 is hot key 1).
inline constexpr std::array<const settings::TextSetting*, 6> kHotKeyValues = {
    &settings::root::hotkeyDial1,   &settings::root::hotkeyDial2,   &settings::root::hotkeyHangup,
    &settings::root::hotkeyToolbox, &settings::root::hotkeyhistory, &settings::root::hotkeymail,
};

// The choices of the configuration page: modifiers and keys.
inline constexpr std::array<const char*, 3> kHotKeyModifiers = {"Alt", "Ctrl", "Shift"};
inline constexpr std::array<const char*, 12> kHotKeyKeys = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                            "F7", "F8", "F9", "F10", "F11", "F12"};

// A stored text split at the first "+" (no "+": no modifier, all key).
struct HotKeyParts {
  std::string modifier;
  std::string key;
};
HotKeyParts SplitHotKeyText(std::string_view text);
// modifier + "+" + key, the stored form.
std::string ComposeHotKeyText(std::string_view modifier, std::string_view key);

}  // namespace tarrivo::core
