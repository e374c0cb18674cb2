#include "monitor/display/monitortray.h"

#include "kit/tray.h"
#include "monitor/display/trayimages.h"

namespace tarrivo::monitor {

TMonitorTray::TMonitorTray(kit::HWND owner, const TrayImageList* images) : owner_(std::move(owner)), images_(images) {}

TMonitorTray::~TMonitorTray() { removetray(); }

bool TMonitorTray::Addtray(const std::string& tip) {
  kit::NOTIFYICONDATAA d;
  d.hWnd = owner_;
  d.uID = kTrayIconId;
  d.uFlags = kit::NIF_MESSAGE | kit::NIF_ICON | kit::NIF_TIP;
  d.uCallbackMessage = kit::WM_TRAYNOTIFY;
  d.hIcon = kit::applicationIcon();
  d.szTip = tip;
  added_ = kit::Shell_NotifyIconA(kit::NIM_ADD, d);
  if (added_) {
    tip_ = kit::trayTipText(tip);
    imageIndex_ = -1;
  }
  return added_;
}

void TMonitorTray::modifyTray(const std::string& tip, bool useImage, int imageIndex) {
  if (inModify_ || !added_) return;
  inModify_ = true;
  const int index = useImage ? imageIndex : -1;
  const std::string kept = kit::trayTipText(tip);
  // The icon is only handed over when something changed: the desktop
  // redraws the tray for every call.
  if (kept != tip_ || index != imageIndex_) {
    kit::NOTIFYICONDATAA d;
    d.hWnd = owner_;
    d.uID = kTrayIconId;
    d.uFlags = kit::NIF_ICON | kit::NIF_TIP;
    QIcon icon = (useImage && images_) ? images_->icon(imageIndex) : QIcon();
    d.hIcon = icon.isNull() ? kit::applicationIcon() : icon;
    d.szTip = tip;
    if (kit::Shell_NotifyIconA(kit::NIM_MODIFY, d)) {
      tip_ = kept;
      imageIndex_ = index;
    }
  }
  inModify_ = false;
}

void TMonitorTray::removetray() {
  if (!added_) return;
  kit::NOTIFYICONDATAA d;
  d.hWnd = owner_;
  d.uID = kTrayIconId;
  kit::Shell_NotifyIconA(kit::NIM_DELETE, d);
  added_ = false;
}

}  // namespace tarrivo::monitor
