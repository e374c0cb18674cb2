/*
 * Turns a stored hot-key text such as "Ctrl+F5" into Windows modifier flags, a function-key code
 * and the text its global atom is named by.
 */
#include "monitor/hotkeys.h"

#include <algorithm>

#include "platform/textutil.h"

namespace tarrivo::monitor {

HotKeySpec ParseHotKey(std::string_view text) {
  HotKeySpec spec;
  std::string_view modifier, key;
  const auto plus = text.find('+');
  if (plus == std::string_view::npos) {
    key = text;
  } else {
    modifier = text.substr(0, plus);
    key = text.substr(plus + 1);
  }
  const std::string mod = platform::lowered(modifier);
  if (mod == "alt")
    spec.modifiers = MOD_ALT;
  else if (mod == "ctrl")
    spec.modifiers = MOD_CONTROL;
  else if (mod == "shift")
    spec.modifiers = MOD_SHIFT;
  const std::string k = platform::lowered(key);
  // Only F1 to F12 are taken: "f0", "f13" and "f05" fail these checks and leave virtualKey at the
  // spec's default.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' &&
      std::all_of(k.begin() + 1, k.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::stoi(k.substr(1));
    if (n >= 1 && n <= 12 && k[1] != '0') spec.virtualKey = VK_F1 + static_cast<unsigned>(n - 1);
  }
  spec.atomText = std::string(modifier) + "_" + std::string(key);
  return spec;
}

}  // namespace tarrivo::monitor
