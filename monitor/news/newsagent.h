#pragma once
// TNewsAgent: what the monitor's main window holds for news, keep-alive and
// upgrades — the three running flags, the upgrade window (created on first
// use, reused afterwards) and the menu commands. The maker's hosts are read
// from the settings each time a fetch starts.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <string>

#include "kit/winmsg.h"
#include "monitor/news/fetch.h"
#include "monitor/news/newsthreads.h"

class QWidget;

namespace tarrivo::monitor {

class TfrmUpgrade;

class TNewsAgent : public QObject {
  Q_OBJECT
 public:
  // `mainWindow` receives message 1127 (news arrived); `ownVersion` is the
  // monitor's version number;
  // `owner` owns the upgrade window.
  TNewsAgent(kit::HWND mainWindow, double ownVersion, QWidget* owner = nullptr);
  ~TNewsAgent() override;

  // --- News (the metering tick, once 60 s after the net start and then
  // about every 600 s).
  bool NewsThreadRunning() const { return news_.running(); }
  // Starts a news fetch unless one runs; false when none was started.
  bool StartNewsThread();
  // Message 1127: the text to show in the popup ("" for nothing).
  std::string NewsToShow() const;
  // Menu item "查看消息列表".
  void ShowNewsHistory();

  // --- Keep-alive (the plan check on a long idle line).
  bool KeepAliveRunning() const { return keepAlive_.running(); }
  bool StartKeepAlive(const std::string& siteOnLine);

  // --- Upgrade (menu item "Check New Version!").
  bool UpgradeCheckRunning() const;
  bool CheckNewVersion();
  TfrmUpgrade* UpgradeWindow() const { return upgrade_; }

  // Replaces the settings' hosts (tests, tools); ReadMakerHosts() otherwise.
  void SetHosts(const MakerHosts& hosts);

 private:
  MakerHosts hosts() const;

  kit::HWND mainWindow_;
  double ownVersion_;
  QPointer<QWidget> owner_;
  QPointer<TfrmUpgrade> upgrade_;
  kit::Worker news_;
  kit::Worker keepAlive_;
  bool hostsSet_ = false;
  MakerHosts hosts_;
};

}  // namespace tarrivo::monitor
