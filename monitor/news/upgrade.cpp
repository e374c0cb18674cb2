#include "monitor/news/upgrade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/pub.h"
#include "monitor/meter/displaywords.h"
#include "monitor/news/download.h"
#include "platform/codepage.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/signature.h"
#include "platform/system.h"

namespace tarrivo::monitor {

// --- Shared state of a check ---------------------------------------------------

struct UpgradeJob {
  enum class Decision { Waiting, Confirmed, Expired, Abandoned };

  std::mutex mutex;
  std::condition_variable cv;
  Decision decision = Decision::Waiting;
  bool offered = false;  // the wait for the user has begun
  std::atomic<bool> cancel{false};
  std::atomic<bool> running{true};
  TfrmUpgrade* window = nullptr;  // null once the window is gone

  // Runs `f` with the window on the GUI thread, when the window still exists.
  template <class F>
  void post(F f) {
    std::lock_guard lock(mutex);
    if (!window) return;
    TfrmUpgrade* w = window;
    QMetaObject::invokeMethod(
        w, [w, f] { f(w); }, Qt::QueuedConnection);
  }

  void decide(Decision d) {
    {
      std::lock_guard lock(mutex);
      if (decision != Decision::Waiting) return;
      decision = d;
    }
    cv.notify_all();
  }

  // Waits for the user's answer; the window's timer answers Expired after
  // the wait, and the limit here only guards against a window that no
  // longer runs its timer.
  Decision waitForDecision(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, limit, [&] { return decision != Decision::Waiting; });
    if (decision == Decision::Waiting) decision = Decision::Expired;
    return decision;
  }
};

UpgradeTexts::UpgradeTexts() {
  const DisplayWords w = CurrentWords();
  caption = w[Word::kUpgradeCaption];
  checking = w[Word::kUpgradeChecking];
  close = w[Word::kClose];
  next = w[Word::kUpgradeNext];
  upToDate = w[Word::kUpgradeUpToDate];
  failed = w[Word::kUpgradeFailed];
  install = w[Word::kUpgradeInstall];
  cancel = w[Word::kUpgradeCancel];
  explanation = w[Word::kUpgradeExplanation];
  badSignature = w[Word::kUpgradeBadSignature];
}

// --- Window --------------------------------------------------------------------

TfrmUpgrade::TfrmUpgrade(double ownVersion, kit::HWND mainWindow, QWidget* parent)
    : kit::TCustForm(bsToolWindow, parent), ownVersion_(ownVersion), mainWindow_(std::move(mainWindow)) {
  setWindowTitle(QString::fromStdString(texts_.caption));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setClientSize(380, 230);

  auto* outer = new QVBoxLayout(Client());
  outer->setContentsMargins(8, 8, 8, 8);
  pages = new QStackedWidget(Client());
  outer->addWidget(pages);

  check = new QWidget(pages);
  check->setObjectName("check");
  auto* checkLayout = new QVBoxLayout(check);
  checkLayout->setContentsMargins(0, 0, 0, 0);
  memo = new QPlainTextEdit(check);
  memo->setReadOnly(true);
  checkLayout->addWidget(memo);
  auto* checkButtons = new QHBoxLayout;
  checkButtons->addStretch();
  btnCheck = new QPushButton(QString::fromStdString(texts_.close), check);
  btnCheck->setObjectName("btnCheck");
  checkButtons->addWidget(btnCheck);
  checkLayout->addLayout(checkButtons);
  pages->addWidget(check);

  upgrade = new QWidget(pages);
  upgrade->setObjectName("upgrade");
  auto* upLayout = new QVBoxLayout(upgrade);
  upLayout->setContentsMargins(0, 0, 0, 0);
  lblExplain = new QLabel(QString::fromStdString(texts_.explanation), upgrade);
  lblExplain->setWordWrap(true);
  upLayout->addWidget(lblExplain);
  ProgressBar1 = new QProgressBar(upgrade);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  upLayout->addWidget(ProgressBar1);
  upLayout->addStretch();
  auto* upButtons = new QHBoxLayout;
  upButtons->addStretch();
  btnInstall = new QPushButton(QString::fromStdString(texts_.install), upgrade);
  btnInstall->setObjectName("btnInstall");
  btnInstall->setEnabled(false);
  btnCancel = new QPushButton(QString::fromStdString(texts_.cancel), upgrade);
  btnCancel->setObjectName("btnCancel");
  upButtons->addWidget(btnInstall);
  upButtons->addWidget(btnCancel);
  upLayout->addLayout(upButtons);
  pages->addWidget(upgrade);

  waitTimer_ = new QTimer(this);
  waitTimer_->setSingleShot(true);
  waitTimer_->setInterval(kWaitSeconds * 1000);
  connect(waitTimer_, &QTimer::timeout, this, &TfrmUpgrade::WaitExpired);
  connect(btnCheck, &QPushButton::clicked, this, &TfrmUpgrade::btnCheckClick);
  connect(btnInstall, &QPushButton::clicked, this, &TfrmUpgrade::btnInstallClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmUpgrade::btnCancelClick);
}

TfrmUpgrade::~TfrmUpgrade() {
  if (job_) {
    {
      std::lock_guard lock(job_->mutex);
      job_->window = nullptr;
    }
    job_->cancel = true;
    job_->decide(UpgradeJob::Decision::Abandoned);
  }
}

bool TfrmUpgrade::CheckRunning() const { return job_ && job_->running; }

bool TfrmUpgrade::CancelRequested() const { return job_ && job_->cancel; }

bool TfrmUpgrade::Waiting() const {
  if (!job_) return false;
  std::lock_guard lock(job_->mutex);
  return job_->offered && job_->decision == UpgradeJob::Decision::Waiting;
}

QString TfrmUpgrade::MemoText() const { return memo->toPlainText(); }

bool TfrmUpgrade::OnUpgradePage() const { return pages->currentWidget() == upgrade; }

bool TfrmUpgrade::CheckNewVersion(const MakerHosts& hosts) {
  if (CheckRunning()) return false;
  if (job_) {
    std::lock_guard lock(job_->mutex);
    job_->window = nullptr;  // the previous check ended; it has nothing more to say
  }
  job_ = std::make_shared<UpgradeJob>();
  job_->window = this;
  confirmed_ = false;
  installerPath_.clear();
  waitTimer_->stop();
  pages->setCurrentWidget(check);
  memo->setPlainText(QString::fromStdString(texts_.checking));
  btnCheck->setText(QString::fromStdString(texts_.close));
  btnCheck->setEnabled(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  btnInstall->setEnabled(false);
  lblExplain->setText(QString::fromStdString(texts_.explanation));
  if (!isVisible()) kit::CenterWindow(this, nullptr);
  show();
  raise();

  checker_.join();  // the previous check is at its last statement at most
  checker_.start(TChkNewVerThread(job_, hosts, ownVersion_));
  return true;
}

void TfrmUpgrade::WaitExpired() {
  waitTimer_->stop();
  if (job_) job_->decide(UpgradeJob::Decision::Expired);
}

void TfrmUpgrade::btnCheckClick() {
  if (btnCheck->text() == QString::fromStdString(texts_.close)) {
    close();
    return;
  }
  confirmed_ = true;
  pages->setCurrentWidget(upgrade);
  waitTimer_->stop();
  if (job_) job_->decide(UpgradeJob::Decision::Confirmed);
}

void TfrmUpgrade::btnInstallClick() {
  if (installerPath_.empty()) return;
  // Checked again now: the file may have changed since the download.
  const auto result =
      platform::VerifyFileSignatureFiles(installerPath_, installerPath_ + kSignatureSuffix, kUpgradeKeyFile);
  const std::string quoted = "\"" + installerPath_ + "\"";
  // The word must start exactly the file that was checked.
  if (result != platform::SignatureCheck::Valid || platform::programPathFor(installerPath_) != installerPath_) {
    btnInstall->setEnabled(false);
    lblExplain->setText(QString::fromStdString(texts_.badSignature));
    return;
  }
  if (!platform::WinExec(quoted, platform::SW_SHOWNORMAL)) {
    lblExplain->setText(QString::fromStdString(texts_.failed));
    return;
  }
  emit installerStarted(QString::fromStdString(installerPath_));
  kit::PostMessageA(mainWindow_, kit::WM_CLOSE, 0, 0);
  close();
}

void TfrmUpgrade::btnCancelClick() {
  if (job_) {
    job_->cancel = true;
    job_->decide(UpgradeJob::Decision::Abandoned);
  }
  close();
}

void TfrmUpgrade::threadEnableClose() { btnCheck->setEnabled(true); }

void TfrmUpgrade::threadAddLine(const QString& line) { memo->appendPlainText(line); }

void TfrmUpgrade::threadOfferUpgrade(const QString& description) {
  memo->appendPlainText(description);
  btnCheck->setText(QString::fromStdString(texts_.next));
  waitTimer_->start();
}

void TfrmUpgrade::threadProgress(int percent) { ProgressBar1->setValue(percent); }

void TfrmUpgrade::threadDownloadReady(const QString& path) {
  installerPath_ = path.toStdString();
  btnInstall->setEnabled(true);
}

void TfrmUpgrade::threadRefused(const QString& reason) {
  btnInstall->setEnabled(false);
  lblExplain->setText(reason);
}

void TfrmUpgrade::threadFinished() { emit checkFinished(); }

// --- Thread --------------------------------------------------------------------

TChkNewVerThread::TChkNewVerThread(std::shared_ptr<UpgradeJob> job, MakerHosts hosts, double ownVersion)
    : job_(std::move(job)), hosts_(std::move(hosts)), ownVersion_(ownVersion) {}

void TChkNewVerThread::operator()(const kit::StopFlag&) {
  const UpgradeTexts texts;
  try {
    const VersionLine line = SplitVersionLine(FetchText(VersionAddress(hosts_), &job_->cancel));
    job_->post([](TfrmUpgrade* w) { w->threadEnableClose(); });
    if (!line.valid) {
      const QString failed = QString::fromStdString(texts.failed);
      job_->post([failed](TfrmUpgrade* w) { w->threadAddLine(failed); });
    } else if (!(line.version > ownVersion_)) {
      const QString upToDate = QString::fromStdString(texts.upToDate);
      job_->post([upToDate](TfrmUpgrade* w) { w->threadAddLine(upToDate); });
    } else {
      const QString description = QString::fromStdString(line.description);
      {
        std::lock_guard lock(job_->mutex);
        job_->offered = true;
      }
      job_->post([description](TfrmUpgrade* w) { w->threadOfferUpgrade(description); });
      if (job_->waitForDecision(std::chrono::seconds(TfrmUpgrade::kWaitSeconds + 30)) ==
          UpgradeJob::Decision::Confirmed)
        download();
    }
  } catch (...) {
    platform::logError("upgrade", "version check failed: " + platform::currentExceptionText());
    const QString failed = QString::fromStdString(texts.failed);
    job_->post([failed](TfrmUpgrade* w) { w->threadAddLine(failed); });
  }
  job_->running = false;
  job_->post([](TfrmUpgrade* w) { w->threadFinished(); });
}

void TChkNewVerThread::download() {
  const UpgradeTexts texts;
  const QString failed = QString::fromStdString(texts.failed);
  const std::string dir = platform::resolvePath("upgrade");
  std::error_code ec;
  const std::string old = platform::joinPath(dir, kInstallerName);
  std::filesystem::remove(old, ec);
  std::filesystem::remove(old + kSignatureSuffix, ec);

  DownloadOptions options;
  options.cancel = &job_->cancel;
  int shown = -1;
  options.progress = [&](int percent) {
    if (percent == shown) return;  // one update per change is enough for the bar
    shown = percent;
    job_->post([percent](TfrmUpgrade* w) { w->threadProgress(percent); });
  };
  const DownloadResult result = DownloadFile(CounterAddress(hosts_), kInstallerName, "upgrade", options);
  if (result.cancelled || job_->cancel) return;
  if (!result.ok) {
    job_->post([failed](TfrmUpgrade* w) { w->threadAddLine(failed); });
    return;
  }

  // The signature from beside the installer, kept beside the saved file.
  const std::string sigPath = result.path + kSignatureSuffix;
  std::string signature;
  if (FetchBytes(SignatureAddress(hosts_), &signature, 64 * 1024, &job_->cancel)) {
    std::ofstream out(sigPath, std::ios::binary | std::ios::trunc);
    out << signature;
  } else {
    std::filesystem::remove(sigPath, ec);
  }
  if (job_->cancel) return;
  const auto check = platform::VerifyFileSignatureFiles(result.path, sigPath, kUpgradeKeyFile);
  if (check != platform::SignatureCheck::Valid) {
    const QString reason = QString::fromStdString(texts.badSignature);
    job_->post([reason](TfrmUpgrade* w) { w->threadRefused(reason); });
    job_->post([failed](TfrmUpgrade* w) { w->threadAddLine(failed); });
    return;
  }
  // Runnable only now that it is known to be the maker's.
  std::filesystem::permissions(
      result.path,
      std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add, ec);
  const QString path = QString::fromStdString(result.path);
  job_->post([path](TfrmUpgrade* w) { w->threadDownloadReady(path); });
}

}  // namespace tarrivo::monitor
