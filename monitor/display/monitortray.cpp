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
    lastTip_.clear();
    imageIndex_ = -1;
  }
  return added_;
}

void TMonitorTray::modifyTray(const std::string& tip, bool useImage, int imageIndex) {
  if (inModify_ || !added_) return;
  const int index = useImage ? imageIndex : -1;
  // The same call as the last one changes nothing (most ticks offline).
  if (tip == lastTip_ && index == imageIndex_) return;
  inModify_ = true;
  const std::string kept = kit::trayTipText(tip);
  // Only what changed is handed over: the desktop redraws the tray for
  // every change (the tip changes every second online, the icon seldom).
  if (kept != tip_ || index != imageIndex_) {
    kit::NOTIFYICONDATAA d;
    d.hWnd = owner_;
    d.uID = kTrayIconId;
    d.uFlags = (kept != tip_ ? kit::NIF_TIP : 0u) | (index != imageIndex_ ? kit::NIF_ICON : 0u);
    if (index != imageIndex_) {
      QIcon icon = (useImage && images_) ? images_->icon(imageIndex) : QIcon();
      d.hIcon = icon.isNull() ? kit::applicationIcon() : icon;
    }
    d.szTip = tip;
    if (kit::Shell_NotifyIconA(kit::NIM_MODIFY, d)) {
      tip_ = kept;
      lastTip_ = tip;
      imageIndex_ = index;
    }
  } else {
    lastTip_ = tip;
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
