#pragma once
// The notification-area icon (Shell_NotifyIconA) over QSystemTrayIcon. Mouse
// actions on an icon arrive at its window as the callback message, with the
// icon id as wParam and the mouse message as lParam (WM_LBUTTONDOWN for a
// left click, WM_RBUTTONDOWN for a right click, WM_LBUTTONDBLCLK,
// WM_MBUTTONDOWN).
//
// A desktop without a notification area still accepts the icon (it appears
// when a tray shows up); callers keep their windows reachable in that case
// (trayAvailable() tells).

#include <QIcon>

#include <string>

#include "kit/winmsg.h"

class QSystemTrayIcon;

namespace tarrivo::kit {

inline constexpr UINT NIM_ADD = 0;
inline constexpr UINT NIM_MODIFY = 1;
inline constexpr UINT NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x01;
inline constexpr UINT NIF_ICON = 0x02;
inline constexpr UINT NIF_TIP = 0x04;

struct NOTIFYICONDATAA {
  UINT cbSize = 88;
  HWND hWnd;  // a window of this process
  UINT uID = 0;
  UINT uFlags = 0;  // NIF_* saying which of the fields below count
  UINT uCallbackMessage = 0;
  QIcon hIcon;        // null: the application's icon
  std::string szTip;  // UTF-8, whole (the 63-byte limit is Windows' own)
};

// NIM_ADD (false when the icon exists), NIM_MODIFY and NIM_DELETE (false
// when it does not). GUI thread only.
bool Shell_NotifyIconA(UINT message, const NOTIFYICONDATAA& data);

// True when the desktop shows a notification area.
bool trayAvailable();

// The icon behind (window, id), null when none: lets callers and tests look
// at the tool tip and icon.
QSystemTrayIcon* trayIconOf(const HWND& window, UINT id);

// The tool tip as it is kept: whole; a desktop tray has no length limit.
std::string trayTipText(const std::string& tip);

// The application's icon, or a plain built-in one when the program has none.
QIcon applicationIcon();

}  // namespace tarrivo::kit
