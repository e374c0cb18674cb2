#pragma once
// Global hot keys (RegisterHotKey / UnregisterHotKey) and the atom table the
// programs take hot-key identifiers from (GlobalAddAtomA). A pressed hot key
// arrives at its window as WM_HOTKEY (wParam: the identifier, lParam: the
// modifiers in the low word and the virtual key in the high word).
//
// Hot keys are grabbed on the X11 root window through xcb. Where that is not
// possible (Wayland, the offscreen platform, no display) a registration
// answers false and nothing else happens.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/winmsg.h"

namespace tarrivo::kit {

// Modifiers.
inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_NOREPEAT = 0x4000;  // accepted; key repeat is not filtered

// Virtual keys ("0".."9" and "A".."Z" are their ASCII codes).
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;  // .. VK_F24 = 0x87, consecutive
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_F24 = 0x87;

// --- Atoms. Names compare without case; each add counts a reference and
// each delete drops one. Atoms of names are 0xC000 and above; 0 means none.
// The table belongs to the process: the suite uses atoms only as hot-key
// identifiers, which never leave the program that registered them.
using ATOM = std::uint16_t;
ATOM GlobalAddAtomA(std::string_view name);
ATOM GlobalFindAtomA(std::string_view name);
// 0 when the reference was dropped, else the atom (it did not exist).
ATOM GlobalDeleteAtom(ATOM atom);
std::string GlobalGetAtomNameA(ATOM atom);

// --- Hot keys. `window` must be a window of this process. False when the key
// has no mapping, the combination is taken (by this or another program),
// the same window already has the identifier, or global keys are unavailable.
bool RegisterHotKey(const HWND& window, int id, UINT modifiers, UINT vk);
bool UnregisterHotKey(const HWND& window, int id);

// True when the running display allows global hot keys (X11).
bool hotKeysAvailable();
// The X keysym a virtual key is grabbed as; 0 when it has none.
std::uint32_t keysymForVirtualKey(UINT vk);

}  // namespace tarrivo::kit
