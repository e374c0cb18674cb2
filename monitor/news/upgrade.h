#pragma once
// The upgrade check: TfrmUpgrade ("软件升级") and its worker TChkNewVerThread.
//
// The thread fetches the version file of the upgrade server; when the
// version there is above the monitor's own, the window describes it and
// offers "下一步" for 30 seconds. When the user takes it in time the thread
// downloads the installer through the click counter into "upgrade\", then
// fetches its Ed25519 signature from beside it on the upgrade server and
// checks it against the public key shipped in the program directory
// ("setting\upgrade.pub"). Only a verified installer enables "开始安装",
// and the signature is checked again right before the installer starts.
//
// All changes to the window run on the GUI thread; the thread talks to the
// window through queued calls and never outlives it in a harmful way (a
// window that is gone simply receives nothing).

#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "kit/custform.h"
#include "kit/winmsg.h"
#include "kit/worker.h"
#include "monitor/news/fetch.h"
#include "monitor/news/versionline.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace tarrivo::monitor {

// The window's texts, from the current language (the built-in texts where
// it has none).
struct UpgradeTexts {
  std::string caption;
  std::string checking;
  std::string close;
  std::string next;
  std::string upToDate;
  std::string failed;
  std::string install;
  std::string cancel;
  // Texts of the download page.
  std::string explanation;
  std::string badSignature;
  UpgradeTexts();
};

struct UpgradeJob;

class TfrmUpgrade : public kit::TCustForm {
  Q_OBJECT
 public:
  // `ownVersion`: the monitor's version number (2.1.0.5 gives 2.105);
  // `mainWindow`: receives WM_CLOSE when the installer starts.
  TfrmUpgrade(double ownVersion, kit::HWND mainWindow, QWidget* parent = nullptr);
  ~TfrmUpgrade() override;

  // The menu command "Check New Version!": nothing when a check runs
  // (false); otherwise shows the page `check` and starts the thread.
  bool CheckNewVersion(const MakerHosts& hosts);
  bool CheckRunning() const;

  // The wait for the user ended (the 30-second timer calls it).
  void WaitExpired();
  static constexpr int kWaitSeconds = 30;
  bool Waiting() const;

  // Button handlers.
  void btnCheckClick();
  void btnInstallClick();
  void btnCancelClick();

  // State.
  bool UserConfirmed() const { return confirmed_; }
  bool CancelRequested() const;
  const std::string& InstallerPath() const { return installerPath_; }
  QString MemoText() const;
  bool OnUpgradePage() const;

  // Controls.
  QStackedWidget* pages = nullptr;
  QWidget* check = nullptr;
  QWidget* upgrade = nullptr;
  QPlainTextEdit* memo = nullptr;
  QPushButton* btnCheck = nullptr;
  QLabel* lblExplain = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnInstall = nullptr;
  QPushButton* btnCancel = nullptr;

  const UpgradeTexts& texts() const { return texts_; }

 signals:
  // The thread ended (up to date, declined, downloaded, failed or cancelled).
  void checkFinished();
  // The installer was started.
  void installerStarted(const QString& path);

 private:
  friend class TChkNewVerThread;
  friend struct UpgradeJob;
  // Called on the GUI thread for the thread.
  void threadEnableClose();
  void threadAddLine(const QString& line);
  void threadOfferUpgrade(const QString& description);
  void threadProgress(int percent);
  void threadDownloadReady(const QString& path);
  void threadRefused(const QString& reason);
  void threadFinished();

  double ownVersion_;
  kit::HWND mainWindow_;
  UpgradeTexts texts_;
  std::shared_ptr<UpgradeJob> job_;
  QTimer* waitTimer_ = nullptr;
  bool confirmed_ = false;
  std::string installerPath_;
  kit::Worker checker_;  // runs TChkNewVerThread; joined when the window goes
};

// The check's job, run by the window's worker. The job's own cancel flag
// stops it (the window sets it on its cancel button and when it goes).
class TChkNewVerThread {
 public:
  TChkNewVerThread(std::shared_ptr<UpgradeJob> job, MakerHosts hosts, double ownVersion);
  void operator()(const kit::StopFlag&);

 private:
  void download();
  std::shared_ptr<UpgradeJob> job_;
  MakerHosts hosts_;
  double ownVersion_;
};

}  // namespace tarrivo::monitor
