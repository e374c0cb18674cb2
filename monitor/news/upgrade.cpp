/*
 * Implements the upgrade check window and the background check behind it. Each check creates a
 * fresh UpgradeJob that the window and its TChkNewVerThread share. The thread fetches the version
 * file and compares its version with the monitor's own; for a newer one, it fetches the signature
 * and verifies it against the local public key before offering the announcement. The thread
 * reaches the window only through UpgradeJob::post, which queues calls onto the GUI thread under
 * the job mutex and drops them once the window has cleared its pointer. After a verified offer,
 * the Next button leads from the log page to the announcement page.
 */
#include "monitor/news/upgrade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

#include "kit/userguide.h"
#include "monitor/meter/displaywords.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/signature.h"

namespace tarrivo::monitor {

namespace {

// A signature text is a few hundred bytes.
constexpr std::size_t kMaxSignatureBytes = 64 * 1024;

}  // namespace

// --- Shared state of a check ---------------------------------------------------

struct UpgradeJob {
  // Guards window, so a post cannot overlap the window detaching itself.
  std::mutex mutex;
  // Passed to the fetches as their cancel flag; set when the window is destroyed.
  std::atomic<bool> cancel{false};
  // Starts true; the thread clears it just before its last post, and CheckRunning reads it.
  std::atomic<bool> running{true};
  TfrmUpgrade* window = nullptr;  // null once the window is gone

  // Runs `f` with the window on the GUI thread, when the window still exists.
  template <class F>
  void post(F f) {
    std::lock_guard lock(mutex);
    // Once window is null, any later message of this job is dropped.
    if (!window) return;
    TfrmUpgrade* w = window;
    // Queued, so f runs later on the GUI thread with w as context; Qt discards the call if w is
    // deleted first.
    QMetaObject::invokeMethod(
        w, [w, f] { f(w); }, Qt::QueuedConnection);
  }
};

// Texts are taken from the current display words at construction; the thread builds its own copy.
UpgradeTexts::UpgradeTexts() {
  const DisplayWords w = CurrentWords();
  caption = w[Word::kUpgradeCaption];
  checking = w[Word::kUpgradeChecking];
  close = w[Word::kClose];
  next = w[Word::kUpgradeNext];
  upToDate = w[Word::kUpgradeUpToDate];
  failed = w[Word::kUpgradeFailed];
  openPage = w[Word::kUpgradeOpenPage];
  cancel = w[Word::kUpgradeCancel];
  announced = w[Word::kUpgradeAnnounced];
  badSignature = w[Word::kUpgradeBadSignature];
}

// --- Window --------------------------------------------------------------------

TfrmUpgrade::TfrmUpgrade(double ownVersion, QWidget* parent)
    : kit::TCustForm(bsToolWindow, parent), ownVersion_(ownVersion) {
  setWindowTitle(QString::fromStdString(texts_.caption));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setClientSize(380, 230);

  auto* outer = new QVBoxLayout(Client());
  outer->setContentsMargins(8, 8, 8, 8);
  pages = new QStackedWidget(Client());
  outer->addWidget(pages);

  // The check page: the log memo, and one button that is Close before an offer and Next after one.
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

  // The announcement: what is new, and where to read about it.
  upgrade = new QWidget(pages);
  upgrade->setObjectName("upgrade");
  auto* upLayout = new QVBoxLayout(upgrade);
  upLayout->setContentsMargins(0, 0, 0, 0);
  lblExplain = new QLabel(upgrade);
  lblExplain->setObjectName("lblExplain");
  lblExplain->setWordWrap(true);
  upLayout->addWidget(lblExplain);
  lblPage = new QLabel(upgrade);
  lblPage->setObjectName("lblPage");
  lblPage->setWordWrap(true);
  lblPage->setTextFormat(Qt::PlainText);
  lblPage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  upLayout->addWidget(lblPage);
  upLayout->addStretch();
  auto* upButtons = new QHBoxLayout;
  upButtons->addStretch();
  btnOpenPage = new QPushButton(QString::fromStdString(texts_.openPage), upgrade);
  btnOpenPage->setObjectName("btnOpenPage");
  btnCancel = new QPushButton(QString::fromStdString(texts_.cancel), upgrade);
  btnCancel->setObjectName("btnCancel");
  upButtons->addWidget(btnOpenPage);
  upButtons->addWidget(btnCancel);
  upLayout->addLayout(upButtons);
  pages->addWidget(upgrade);

  connect(btnCheck, &QPushButton::clicked, this, &TfrmUpgrade::btnCheckClick);
  connect(btnOpenPage, &QPushButton::clicked, this, &TfrmUpgrade::btnOpenPageClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmUpgrade::btnCancelClick);
}

// Detaches the window under the mutex so no new post targets it, then cancels any fetch in
// progress; the thread keeps the job alive through its own shared_ptr.
TfrmUpgrade::~TfrmUpgrade() {
  if (job_) {
    {
      std::lock_guard lock(job_->mutex);
      job_->window = nullptr;
    }
    job_->cancel = true;
  }
}

bool TfrmUpgrade::CheckRunning() const { return job_ && job_->running; }

QString TfrmUpgrade::MemoText() const { return memo->toPlainText(); }

bool TfrmUpgrade::OnUpgradePage() const { return pages->currentWidget() == upgrade; }

bool TfrmUpgrade::CheckNewVersion(const MakerHosts& hosts) {
  // One check at a time: while one runs, this returns false and leaves the window untouched.
  if (CheckRunning()) return false;
  if (job_) {
    std::lock_guard lock(job_->mutex);
    // Detaching the old job drops any of its messages still waiting to be posted.
    job_->window = nullptr;  // the previous check ended; it has nothing more to say
  }
  job_ = std::make_shared<UpgradeJob>();
  job_->window = this;
  // Cleared so the button closes the window until a verified announcement arrives.
  offered_ = false;
  announcement_ = VersionLine();
  pages->setCurrentWidget(check);
  memo->setPlainText(QString::fromStdString(texts_.checking));
  btnCheck->setText(QString::fromStdString(texts_.close));
  // Close stays disabled until the thread has tried the version file.
  btnCheck->setEnabled(false);
  lblExplain->clear();
  lblPage->clear();
  // Centred only when newly shown, so an open window keeps its place.
  if (!isVisible()) kit::CenterWindow(this, nullptr);
  show();
  raise();

  checker_.join();  // the previous check is at its last statement at most
  checker_.start(TChkNewVerThread(job_, hosts, ownVersion_));
  return true;
}

void TfrmUpgrade::btnCheckClick() {
  // Before an offer the button closes the window; after one it shows the announcement page.
  if (!offered_) {
    close();
    return;
  }
  pages->setCurrentWidget(upgrade);
}

void TfrmUpgrade::btnOpenPageClick() {
  // Only the page of an announcement whose signature verified.
  if (!offered_ || announcement_.page.empty()) return;
  kit::OpenWithDesktop(announcement_.page);
}

void TfrmUpgrade::btnCancelClick() { close(); }

void TfrmUpgrade::threadEnableClose() { btnCheck->setEnabled(true); }

void TfrmUpgrade::threadAddLine(const QString& line) { memo->appendPlainText(line); }

void TfrmUpgrade::threadOffer(const VersionLine& line) {
  offered_ = true;
  // Stored so that the announcement page and the open-page button use the verified line.
  announcement_ = line;
  memo->appendPlainText(QString::fromStdString(line.description));
  btnCheck->setText(QString::fromStdString(texts_.next));
  // The version number fills the announcement pattern.
  lblExplain->setText(QString::fromStdString(FillPattern(texts_.announced, {line.number})));
  lblPage->setText(QString::fromStdString(line.page));
  // An announcement without a page hides both the page text and its button.
  lblPage->setVisible(!line.page.empty());
  btnOpenPage->setVisible(!line.page.empty());
}

void TfrmUpgrade::threadFinished() { emit checkFinished(); }

// --- Thread --------------------------------------------------------------------

TChkNewVerThread::TChkNewVerThread(std::shared_ptr<UpgradeJob> job, MakerHosts hosts, double ownVersion)
    : job_(std::move(job)), hosts_(std::move(hosts)), ownVersion_(ownVersion) {}

void TChkNewVerThread::operator()(const kit::StopFlag&) {
  const UpgradeTexts texts;
  // Each line is queued to the window's memo and is lost if the window is gone.
  auto addLine = [this](const std::string& text) {
    const QString line = QString::fromStdString(text);
    job_->post([line](TfrmUpgrade* w) { w->threadAddLine(line); });
  };
  try {
    // The bytes as served: the signature covers exactly these. A failed
    // fetch reads as an empty file (version 0.00, up to date).
    std::string body;
    // The version file is capped at 1 << 20 bytes.
    if (!FetchBytes(VersionAddress(hosts_), &body, 1 << 20, &job_->cancel)) body.clear();
    // The decoded text is used only to read the version; the raw body is what gets verified.
    const VersionLine line = SplitVersionLine(TextOfBody(body));
    // Close becomes enabled once the version file has been tried, before the outcome line appears.
    job_->post([](TfrmUpgrade* w) { w->threadEnableClose(); });
    if (!line.valid) {
      addLine(texts.failed);
    } else if (!(line.version > ownVersion_)) {
      addLine(texts.upToDate);
    } else {
      std::string signature;
      // A missing signature or key becomes empty, and the verification then decides.
      if (!FetchBytes(VersionSignatureAddress(hosts_), &signature, kMaxSignatureBytes, &job_->cancel))
        signature.clear();
      std::string key;
      // The public key file is read under the same size cap as the signature.
      if (platform::readRegularFile(platform::resolvePath(kUpgradeKeyFile), kMaxSignatureBytes, &key) !=
          platform::ReadResult::kOk)
        key.clear();
      const platform::SignatureCheck check = platform::VerifySignature(body, signature, key);
      // Any result but Valid, including one caused by a missing signature or key, is logged with
      // its reason and shows only the bad-signature line.
      if (check != platform::SignatureCheck::Valid) {
        // Not the maker's word: nothing of it is shown.
        platform::logWarning("upgrade", std::string("announcement of version ") + line.number +
                                            " ignored: " + platform::SignatureCheckText(check));
        addLine(texts.badSignature);
      } else {
        // Only a verified line reaches threadOffer, which is what unlocks the announcement page.
        job_->post([line](TfrmUpgrade* w) { w->threadOffer(line); });
      }
    }
  } catch (...) {
    // Any exception ends the check as failed, and its text is logged.
    platform::logError("upgrade", "version check failed: " + platform::currentExceptionText());
    addLine(texts.failed);
  }
  // Cleared before the final post, so CheckRunning is already false when checkFinished is emitted.
  job_->running = false;
  job_->post([](TfrmUpgrade* w) { w->threadFinished(); });
}

}  // namespace tarrivo::monitor
