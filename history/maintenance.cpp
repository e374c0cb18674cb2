/*
 * Runs the backup, restore and correction jobs of the history browser on a kit::Worker and reports
 * their outcome. A click returns early while busy_ is set; otherwise it asks the user through the
 * replaceable function members, disables the affected buttons, sets busy_ and starts the worker.
 * The worker stores its result in copied_ or corrected_. The finish callback joins the worker,
 * clears busy_, shows the result, re-enables the buttons, schedules a refresh of the host and
 * emits finished. Copy progress reaches the dialog through queued calls, and a shared atomic flag
 * carries the cancel request to the copy.
 */
#include "history/maintenance.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "history/reportbuttons.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/msg.h"
#include "kit/qtext.h"
#include "platform/paths.h"

namespace tarrivo::history {

namespace {

// Keys of section "Tips_History" with their built-in texts.
constexpr int kCorrectedCount = 134;
constexpr int kNothingCorrected = 135;
constexpr int kBackupTitle = 190;
constexpr int kRestoreTitle = 191;
constexpr int kBackedUp = 192;
constexpr int kRestored = 193;
constexpr int kBackupDone = 194;
constexpr int kCannotCreate = 195;
constexpr int kNoPermission = 196;
constexpr int kBackupFailed = 197;
constexpr int kRestoreFailed = 198;
constexpr int kRestoreQuestion = 199;
constexpr int kBackingUp = 200;
constexpr int kRestoring = 201;
constexpr int kCancel = 202;
constexpr int kSettling = 203;
constexpr int kNotCorrected = 204;
constexpr int kYes = 205;
constexpr int kNo = 206;
constexpr int kOk = 207;

// The reasons a copy fails, by CopyFailure ("%1" the path, "%2" a count).
struct FailureWord {
  // The failure value that failureText compares with the outcome's failure.
  core::CopyFailure failure;
  int key;
  // The built-in text used when the language gives none for the key.
  const char* chinese;
};
constexpr FailureWord kFailureWords[] = {
    {core::CopyFailure::kCannotCreateFolder, 223, "不能创建文件夹 %1（或没有它的权限）。"},
    {core::CopyFailure::kSameFolder, 224, "备份文件夹和记录文件夹是同一个文件夹：%1"},
    {core::CopyFailure::kUnfinishedSettlement, 225, "%1 中有一次未完成的结算，现在无法完成。"},
    {core::CopyFailure::kNoRecordFolder, 226, "没有记录文件夹 %1。"},
    {core::CopyFailure::kLockUnavailable, 227, "记录文件正被其他程序改写，请稍后再试。"},
    {core::CopyFailure::kCannotList, 228, "无法读取文件夹 %1。"},
    {core::CopyFailure::kNoRecordFiles, 229, "%1 中没有记录文件（*.fic）。"},
    {core::CopyFailure::kCannotMakeKeptFolder, 230, "无法在 %1 旁边创建存放现有记录文件的文件夹。"},
    {core::CopyFailure::kCannotRead, 231, "无法读取 %1。"},
    {core::CopyFailure::kCannotWrite, 232, "无法写入 %1。"},
    {core::CopyFailure::kSizeDiffers, 233, "副本 %1 的大小与原文件不同。"},
    {core::CopyFailure::kStopped, 234, "复制了 %2 个文件中的 %1 个后停止。"},
};
// The key of the line that failureText puts before the reason when keeping the current files
// failed.
constexpr int kKeptCopyFailed = 235;

using kit::q;

}  // namespace

// Each default callback captures this and opens its window on the host's dialog parent. The
// message boxes add their own buttons with texts from the language section instead of Qt's
// standard button texts.
THistoryMaintenance::THistoryMaintenance(TBrowserHost& host, const TMaintenanceButtons& buttons, QObject* parent)
    : QObject(parent), host_(host), buttons_(buttons) {
  // The chooser opens at the folder chosen last (the home folder at first).
  chooseFolder = [this](const QString& title) { return kit::ChooseFolder(title, host_.dialogParent(), lastFolder_); };
  notify = [this](const QString& text, const QString& caption) {
    kit::ShowConfirmation(text, caption, host_.dialogParent());
  };
  warn = [this](const QString& text) {
    QWidget* window = host_.dialogParent();
    QMessageBox box(QMessageBox::Warning, window->windowTitle(), text, QMessageBox::NoButton, window);
    box.addButton(word(kOk, "确定"), QMessageBox::AcceptRole);
    box.exec();
  };
  confirm = [this](const QString& question) {
    QWidget* window = host_.dialogParent();
    QMessageBox box(QMessageBox::Question, window->windowTitle(), question, QMessageBox::NoButton, window);
    QPushButton* yes = box.addButton(word(kYes, "是"), QMessageBox::YesRole);
    // No is the default button, so Enter declines. Closing the box leaves clickedButton different
    // from yes, which also counts as no.
    box.setDefaultButton(box.addButton(word(kNo, "否"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
  };
  connect(buttons_.backup, &QAbstractButton::clicked, this, &THistoryMaintenance::btnBackupClick);
  connect(buttons_.restore, &QAbstractButton::clicked, this, &THistoryMaintenance::btnRestoreClick);
  connect(buttons_.correct, &QAbstractButton::clicked, this, &THistoryMaintenance::btnCorrectClick);
  for (QAbstractButton* b : {buttons_.backup, buttons_.restore, buttons_.correct}) b->setEnabled(true);
}

// Cleanup happens only while a job runs. Only a backup's progress callback reads the flag, so the
// join waits for a restore or a correction to end on its own.
THistoryMaintenance::~THistoryMaintenance() {
  if (!busy_) return;
  if (cancel_) *cancel_ = true;
  worker_.join();
}

// The single matching entry fills the text. For kStopped after 3 of 10 files, "%1" becomes 3 and
// "%2" becomes 10; for the other failures "%1" is the failure path. A failure with no entry leaves
// the text empty, apart from the kept-copy line.
QString THistoryMaintenance::failureText(const core::CopyOutcome& out) const {
  QString text;
  for (const FailureWord& w : kFailureWords) {
    if (w.failure != out.failure) continue;
    text = word(w.key, w.chinese);
    text.replace(QStringLiteral("%1"),
                 out.failure == core::CopyFailure::kStopped ? QString::number(out.files) : q(out.failurePath));
    text.replace(QStringLiteral("%2"), QString::number(out.stoppedOf));
  }
  if (out.keptCopyFailed)
    text = word(kKeptCopyFailed, "没有恢复任何记录：另存现有记录文件时出错：") + QLatin1Char('\n') + text;
  return text;
}

// The numeric key is looked up as its decimal string in section "Tips_History", with def as the
// fallback.
QString THistoryMaintenance::word(int key, const char* def) const {
  return kit::LanguageWord(host_.language(), "Tips_History", {std::to_string(key), def});
}

void THistoryMaintenance::btnBackupClick() {
  if (busy()) return;
  const QString folder = chooseFolder(word(kBackupTitle, "请选择要做为备份的磁盘"));
  // An empty folder means the chooser was dismissed.
  if (folder.isEmpty()) return;
  // The folder is remembered before the checks, so after a failure the chooser reopens at the same
  // place.
  lastFolder_ = folder;
  // The target is created before the copy starts, so a failure is reported before any progress
  // window appears.
  if (!platform::makeDirectories(folder.toStdString())) {
    warn(word(kCannotCreate, "不能创建目录") + folder + QLatin1Char('\n') + word(kNoPermission, "或无该目录权限"));
    return;
  }
  startCopy(Job::kBackup, folder);
}

void THistoryMaintenance::btnRestoreClick() {
  if (busy()) return;
  const QString folder = chooseFolder(word(kRestoreTitle, "请选择存放备份的磁盘"));
  if (folder.isEmpty()) return;
  lastFolder_ = folder;
  // A restore replaces files, so it asks first. No folder is created here, because the source must
  // already exist.
  if (!confirm(word(kRestoreQuestion,
                    "导入将用所选文件夹中的记录文件替换同名的现有记录文件；现有的记录文件会先另存到"
                    "记录文件夹旁一个带日期的文件夹中。要继续吗？")))
    return;
  startCopy(Job::kRestore, folder);
}

// Each run gets a fresh cancel flag, so a flag an earlier dialog could still set cannot stop this
// copy. The progress lambda copies copiedFile now; changing the hook afterwards does not affect
// this run.
void THistoryMaintenance::startCopy(Job job, const QString& folder) {
  job_ = job;
  folder_ = folder;
  copied_ = {};
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  const bool backup = job == Job::kBackup;
  showProgress(backup ? word(kBackingUp, "正在备份记录文件：") : word(kRestoring, "正在恢复记录文件："), backup);
  // A restore runs to its end: stopped halfway it would leave a mix of the
  // backup's files and the current ones.
  core::CopyProgress progress = [this, cancel = cancel_, backup, hook = copiedFile](std::size_t done,
                                                                                    std::size_t total) {
    // The update is queued to this object's thread. progress_ is a QPointer, so it reads null once
    // the dialog has been deleted, and the update is skipped.
    QMetaObject::invokeMethod(
        this,
        [this, done, total] {
          if (!progress_) return;
          progress_->setMaximum(static_cast<int>(total));
          progress_->setValue(static_cast<int>(done));
          progress_->setLabelText(progressLabel_ + QStringLiteral("%1 / %2").arg(done).arg(total));
        },
        Qt::QueuedConnection);
    if (hook) hook(done, total);
    // Returning false asks the copy to stop. The flag is set by the dialog's cancel button or by
    // the destructor.
    return !(backup && *cancel);
  };
  // Both paths are worked out here and copied into the worker's lambda, so the worker thread does
  // not touch the QString.
  const std::string feeDir = core::FeeDirectory(), chosen = folder.toStdString();
  // The correct button stays enabled, but its handler returns at once while busy_ is set.
  buttons_.backup->setEnabled(false);
  buttons_.restore->setEnabled(false);
  busy_ = true;
  worker_.start(
      [this, backup, feeDir, chosen, progress](const kit::StopFlag&) {
        // copied_ is written on the worker thread and read only after copyFinished has joined it.
        copied_ =
            backup ? core::BackupFeeFolder(feeDir, chosen, progress) : core::RestoreFeeFolder(chosen, feeDir, progress);
      },
      this, [this] { copyFinished(); });
}

// A range of 0 to 0 shows a busy indicator until the first progress call sets the maximum. The
// empty cancel text leaves the dialog without a cancel button, unless one is added below.
void THistoryMaintenance::showProgress(const QString& label, bool cancellable) {
  progressLabel_ = label;
  QWidget* window = host_.dialogParent();
  progress_ = new QProgressDialog(label, QString(), 0, 0, window);
  progress_->setObjectName(QStringLiteral("frmCopyProgress"));
  progress_->setWindowTitle(window->windowTitle());
  // Not modal: a modal one would run the events (and the end of the copy)
  // inside its own updates. The buttons that start another run are off.
  progress_->setAutoClose(false);
  // Without these two settings, reaching the maximum would reset or hide the dialog before
  // copyFinished reports the outcome.
  progress_->setAutoReset(false);
  if (cancellable) {
    auto* cancel = new QPushButton(word(kCancel, "取消"), progress_);
    cancel->setObjectName(QStringLiteral("btnCancelCopy"));
    progress_->setCancelButton(cancel);
    // The lambda holds the flag itself, so a cancel still reaches it whatever happens to this
    // object.
    connect(progress_, &QProgressDialog::canceled, this, [cancel = cancel_] { *cancel = true; });
  }
  // The dialog appears only if the copy has not ended within this many milliseconds.
  progress_->setMinimumDuration(progressDelayMs);
}

void THistoryMaintenance::copyFinished() {
  worker_.join();
  busy_ = false;
  if (progress_) {
    // Disconnecting first keeps a late cancel signal from the closing dialog away from this
    // object.
    progress_->disconnect(this);
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
  }
  buttons_.backup->setEnabled(true);
  buttons_.restore->setEnabled(true);
  const core::CopyOutcome out = copied_;
  const bool backup = job_ == Job::kBackup;
  if (out.ok) {
    notify(backup ? word(kBackedUp, "数据记录已被成功备份到 ") + folder_ : word(kRestored, "数据记录已被成功恢复! "),
           word(kBackupDone, "备份完成!"));
  } else {
    // A settlement in progress takes precedence over any failure reason.
    const QString reason = out.busy ? word(kSettling, "正在结算话费，请稍后再试。") : failureText(out);
    warn((backup ? word(kBackupFailed, "备份失败：") : word(kRestoreFailed, "恢复失败：")) + QLatin1Char('\n') +
         reason);
  }
  // The tree lists the month files, which a restore may have added.
  if (!backup && (out.ok || out.files > 0)) host_.whenIdle(this, [this] { host_.RefreshTree(); });
  emit finished();
}

// Only the correct button is disabled; backup and restore return early through busy() while the
// correction runs.
void THistoryMaintenance::btnCorrectClick() {
  if (busy()) return;
  buttons_.correct->setEnabled(false);
  corrected_ = {};
  // The period views read every month file (they are named by settlement
  // month, not by the dates inside), so the correction takes them all.
  const std::vector<std::string> files = core::CorrectionFiles(core::FeeDirectory());
  // The date is read once here, so every file is corrected against the same day.
  const core::TDateTime today = core::Today();
  busy_ = true;
  worker_.start([this, files, today](const kit::StopFlag&) { corrected_ = core::CorrectFeeFiles(files, today); }, this,
                [this] { correctionFinished(); });
}

// A settlement in progress replaces the whole report. Otherwise the count or the
// nothing-to-correct text comes first, followed by one line per file that could not be corrected.
// The records are reread in every case.
void THistoryMaintenance::correctionFinished() {
  worker_.join();
  busy_ = false;
  const core::CorrectionOutcome out = corrected_;
  QString text;
  if (out.busy) {
    text = word(kSettling, "正在结算话费，请稍后再试。");
  } else {
    text = out.corrections > 0 ? word(kCorrectedCount, "记录校正完毕，校正次数：") + QString::number(out.corrections)
                               : word(kNothingCorrected, "没有需要校正的记录。");
    if (!out.failed.empty()) {
      text += QLatin1Char('\n') + word(kNotCorrected, "以下记录文件未能校正，保持原样：");
      for (const std::string& f : out.failed) text += QLatin1Char('\n') + q(f);
    }
  }
  kit::ShowMessagePopup(text, kNoticeMs);
  buttons_.correct->setEnabled(true);
  host_.whenIdle(this, [this] { host_.rereadRecords(); });
  emit finished();
}

}  // namespace tarrivo::history
