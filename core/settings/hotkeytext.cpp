/*
 * Turns the stored hot-key text "Modifier+Key" into its parts and back, and into a HotKeySpec. The
 * modifier maps to one MOD_* bit and a key "F1".."F12" to its virtual-key code; any other text
 * leaves 0.
 */
#include "core/settings/hotkeytext.h"

#include <algorithm>

#include "platform/textutil.h"

namespace tarrivo::core {

HotKeyParts SplitHotKeyText(std::string_view text) {
  const auto plus = text.find('+');
  if (plus == std::string_view::npos) return {{}, std::string(text)};
  return {std::string(text.substr(0, plus)), std::string(text.substr(plus + 1))};
}

std::string ComposeHotKeyText(std::string_view modifier, std::string_view key) {
  return std::string(modifier) + "+" + std::string(key);
}

HotKeySpec ParseHotKey(std::string_view text) {
  HotKeySpec spec;
  const HotKeyParts parts = SplitHotKeyText(text);
  const std::string& modifier = parts.modifier;
  const std::string& key = parts.key;
  const std::string mod = platform::lowered(modifier);
  if (mod == "alt")
    spec.modifiers = MOD_ALT;
  else if (mod == "ctrl")
    spec.modifiers = MOD_CONTROL;
  else if (mod == "shift")
    spec.modifiers = MOD_SHIFT;
  const std::string k = platform::lowered(key);
  // Example: "F12" lowers to "f12", size 3, digits "12", so n = 12 and virtualKey = VK_F1 + 11.
  // "f01" fails k[1] != '0', and "f13" fails the range.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' &&
      std::all_of(k.begin() + 1, k.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::stoi(k.substr(1));
    if (n >= 1 && n <= 12 && k[1] != '0') spec.virtualKey = VK_F1 + static_cast<unsigned>(n - 1);
  }
  spec.atomText = modifier + "_" + key;
  return spec;
}

}  // namespace tarrivo::core
