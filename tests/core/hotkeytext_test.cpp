#include "core/settings/hotkeytext.h"

#include <gtest/gtest.h>

namespace tarrivo::core {
namespace {

// Every choice the configuration page offers is written in a form the
// monitor registers as that very key.
TEST(HotKeyText, EveryChoiceOfThePageParsesToItsKey) {
  const unsigned mods[] = {MOD_ALT, MOD_CONTROL, MOD_SHIFT};
  for (std::size_t m = 0; m < kHotKeyModifiers.size(); ++m) {
    for (std::size_t k = 0; k < kHotKeyKeys.size(); ++k) {
      const std::string text = ComposeHotKeyText(kHotKeyModifiers[m], kHotKeyKeys[k]);
      const HotKeySpec spec = ParseHotKey(text);
      EXPECT_EQ(spec.modifiers, mods[m]) << text;
      EXPECT_EQ(spec.virtualKey, VK_F1 + k) << text;
      const HotKeyParts parts = SplitHotKeyText(text);
      EXPECT_EQ(parts.modifier, kHotKeyModifiers[m]);
      EXPECT_EQ(parts.key, kHotKeyKeys[k]);
    }
  }
  for (const auto* v : kHotKeyValues) EXPECT_NE(ParseHotKey(v->def).virtualKey, 0u) << v->def;
}

TEST(HotKeyText, SplitsAtTheFirstPlus) {
  EXPECT_EQ(SplitHotKeyText("Ctrl+F1+x").key, "F1+x");
  EXPECT_EQ(SplitHotKeyText("F7").modifier, "");
  EXPECT_EQ(SplitHotKeyText("F7").key, "F7");
}

}  // namespace
}  // namespace tarrivo::core
