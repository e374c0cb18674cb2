#pragma once
// The browser's maintenance of the record folder: backup ("导出") into a
// folder the user chooses, restore ("导入") from one, and the correction
// ("校正") of the stored records. The copies and the correction run as a
// kit worker; the window shows their progress and reports the outcome once
// the end is back on its thread.

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "core/records/feemaint.h"
#include "history/browserhost.h"
#include "kit/worker.h"

namespace tarrivo::history {

class THistoryMaintenance : public QObject {
  Q_OBJECT
 public:
  // Answers the buttons; goes with `parent` (the window).
  THistoryMaintenance(TBrowserHost& host, const TMaintenanceButtons& buttons, QObject* parent);
  ~THistoryMaintenance() override;

  // A copy or correction is running.
  bool busy() const { return busy_; }

  // What the user is asked and told; the defaults show the windows. Tests
  // answer for the user.
  std::function<QString(const QString& title)> chooseFolder;
  std::function<bool(const QString& question)> confirm;                     // yes: true
  std::function<void(const QString& text, const QString& caption)> notify;  // the confirmation box
  std::function<void(const QString& text)> warn;                            // a plain message

  // Called on the worker thread after each file copied (tests hold a copy
  // halfway here).
  std::function<void(std::size_t done, std::size_t total)> copiedFile;

  // The progress display shows when a copy lasts longer than this.
  int progressDelayMs = 500;
  QProgressDialog* progressDialog() const { return progress_; }

  void btnBackupClick();
  void btnRestoreClick();
  void btnCorrectClick();

 signals:
  void finished();

 private:
  enum class Job { kBackup, kRestore, kCorrect };
  QString word(int key, const char* def) const;
  // The reason a copy failed, in the window's language.
  QString failureText(const core::CopyOutcome& out) const;
  void startCopy(Job job, const QString& folder);
  void showProgress(const QString& label, bool cancellable);
  void copyFinished();
  void correctionFinished();

  TBrowserHost& host_;
  TMaintenanceButtons buttons_;
  Job job_ = Job::kBackup;
  QString folder_;
  QString lastFolder_;  // the folder chosen last: the chooser opens there
  // From the start until its outcome has been shown.
  bool busy_ = false;
  QPointer<QProgressDialog> progress_;
  QString progressLabel_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  core::CopyOutcome copied_;
  core::CorrectionOutcome corrected_;
  // Last: joined first when the maintenance goes, while the rest is still there.
  kit::Worker worker_;
};

}  // namespace tarrivo::history
