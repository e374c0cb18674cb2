#pragma once
// The monitor's tray icon: added at the end of start-up with the
// application's icon and the tip label 3 + "9.00", changed every tick
// (modifyTray) to one of the tray images, removed at close. Mouse actions
// come back to the main window as the callback message WM_USER+100 (1124);
// TMonitorCommands::TrayNotify answers them.

#include <QIcon>

#include <string>

#include "kit/winmsg.h"

namespace tarrivo::monitor {

class TrayImageList;

inline constexpr kit::UINT kTrayIconId = 1;

class TMonitorTray {
 public:
  // `owner`: the main window's handle; `images`: the tray images.
  TMonitorTray(kit::HWND owner, const TrayImageList* images);
  ~TMonitorTray();

  // NIM_ADD: identifier 1, callback message 1124, the application's icon.
  // False when the icon could not be added.
  bool Addtray(const std::string& tip);
  // NIM_MODIFY with image `imageIndex` (the application's icon when
  // `useImage` is false) and the tip (at most 63 bytes kept). A call made
  // while one runs does nothing.
  void modifyTray(const std::string& tip, bool useImage, int imageIndex);
  // NIM_DELETE.
  void removetray();

  bool added() const { return added_; }
  // The last tip and image shown (-1 for the application's icon).
  const std::string& tip() const { return tip_; }
  int imageIndex() const { return imageIndex_; }

 private:
  kit::HWND owner_;
  const TrayImageList* images_;
  bool added_ = false;
  bool inModify_ = false;
  std::string tip_;
  std::string lastTip_;  // the tip as last asked for, before it was cut
  int imageIndex_ = -1;
};

}  // namespace tarrivo::monitor
