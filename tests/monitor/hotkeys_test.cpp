/*
 * Checks ParseHotKey against a table: a known modifier word before the first plus, in any case,
 * sets its flag; F1 to F12 map onward from VK_F1, anything else gives key 0; the atom text is the
 * part before the first plus, an underscore, then the rest.
 */
#include "monitor/hotkeys.h"

#include <gtest/gtest.h>

namespace tarrivo::monitor {
namespace {

TEST(HotKeys, ParsesModifierKeyAndAtom) {
  struct Case {
    const char* text;
    unsigned modifiers;
    unsigned key;
    const char* atom;
  } cases[] = {
      {"Alt+F5", MOD_ALT, VK_F1 + 4, "Alt_F5"},
      {"Ctrl+F11", MOD_CONTROL, VK_F1 + 10, "Ctrl_F11"},
      {"shift+f1", MOD_SHIFT, VK_F1, "shift_f1"},
      {"Ctrl+F13", MOD_CONTROL, 0, "Ctrl_F13"},
      {"Win+F2", 0, VK_F1 + 1, "Win_F2"},
      {"F7", 0, VK_F1 + 6, "_F7"},
      {"CtrlF7", 0, 0, "_CtrlF7"},
      {"Ctrl+F1+x", MOD_CONTROL, 0, "Ctrl_F1+x"},
      {"", 0, 0, "_"},
  };
  for (const auto& c : cases) {
    const HotKeySpec s = ParseHotKey(c.text);
    EXPECT_EQ(s.modifiers, c.modifiers) << c.text;
    EXPECT_EQ(s.virtualKey, c.key) << c.text;
    EXPECT_EQ(s.atomText, c.atom) << c.text;
  }
}

}  // namespace
}  // namespace tarrivo::monitor
