#pragma once
// The upgrade check: TfrmUpgrade ("软件升级") and its worker TChkNewVerThread.
//
// The thread fetches the version file of the upgrade server. When the
// version there is above the monitor's own, the file must carry the maker's
// Ed25519 signature (fetched from beside it, checked against the public key
// shipped in the program directory, "setting\upgrade.pub") before anything
// of it is shown; an unsigned or wrongly signed announcement is ignored.
// A signed one is described and offers "下一步", which shows the
// announcement: the new version and the page the announcement names,
// opened through the desktop when the user asks. Nothing is downloaded and
// nothing is run: installing is the package manager's job.
//
// All changes to the window run on the GUI thread; the thread talks to the
// window through queued calls and never outlives it in a harmful way (a
// window that is gone simply receives nothing).

#include <QString>

#include <memory>
#include <string>

#include "kit/custform.h"
#include "kit/worker.h"
#include "monitor/news/fetch.h"
#include "monitor/news/versionline.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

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
  std::string openPage;
  std::string cancel;
  std::string announced;  // "%1": the new version
  std::string badSignature;
  UpgradeTexts();
};

struct UpgradeJob;

class TfrmUpgrade : public kit::TCustForm {
  Q_OBJECT
 public:
  // `ownVersion`: the monitor's version number (2.1.0.5 gives 2.105).
  explicit TfrmUpgrade(double ownVersion, QWidget* parent = nullptr);
  ~TfrmUpgrade() override;

  // The menu command "Check New Version!": nothing when a check runs
  // (false); otherwise shows the page `check` and starts the thread.
  bool CheckNewVersion(const MakerHosts& hosts);
  bool CheckRunning() const;

  // Button handlers.
  void btnCheckClick();
  void btnOpenPageClick();
  void btnCancelClick();

  // State.
  bool Offered() const { return offered_; }
  const VersionLine& Announcement() const { return announcement_; }
  QString MemoText() const;
  bool OnUpgradePage() const;

  // Controls.
  QStackedWidget* pages = nullptr;
  QWidget* check = nullptr;
  QWidget* upgrade = nullptr;
  QPlainTextEdit* memo = nullptr;
  QPushButton* btnCheck = nullptr;
  QLabel* lblExplain = nullptr;
  QLabel* lblPage = nullptr;
  QPushButton* btnOpenPage = nullptr;
  QPushButton* btnCancel = nullptr;

  const UpgradeTexts& texts() const { return texts_; }

 signals:
  // The thread ended (up to date, offered, ignored or failed).
  void checkFinished();

 private:
  friend class TChkNewVerThread;
  friend struct UpgradeJob;
  // Called on the GUI thread for the thread.
  void threadEnableClose();
  void threadAddLine(const QString& line);
  void threadOffer(const VersionLine& line);
  void threadFinished();

  double ownVersion_;
  UpgradeTexts texts_;
  std::shared_ptr<UpgradeJob> job_;
  bool offered_ = false;
  VersionLine announcement_;
  kit::Worker checker_;  // runs TChkNewVerThread; joined when the window goes
};

// The check's job, run by the window's worker. The job's own cancel flag
// stops it (the window sets it when it goes).
class TChkNewVerThread {
 public:
  TChkNewVerThread(std::shared_ptr<UpgradeJob> job, MakerHosts hosts, double ownVersion);
  void operator()(const kit::StopFlag&);

 private:
  std::shared_ptr<UpgradeJob> job_;
  MakerHosts hosts_;
  double ownVersion_;
};

}  // namespace tarrivo::monitor
