/*
 * Two pieces live here. LinkCapture passes each complete page that DevToolsCapture reads into a
 * LinkCollector and records the page's address, signalling a gauge before the page and before each
 * link. CatcherBrowser starts a browser through platform::StartBrowser only when ensure() is
 * called, and queues every ensure callback that arrives while the start is under way. It answers
 * the whole queue at once, when Browser.getVersion replies, when the start timer fires, or when
 * the start fails.
 */
#include "netclient/capture.h"

#include <QTimer>

#include "netclient/downthread.h"

namespace tarrivo::catcher {

LinkCapture::LinkCapture(QObject* parent) : QObject(parent), client_(new DevToolsCapture(this)) {
  // The page index and count are dropped. pageStarted goes out before the collector sees the page,
  // and linkAdded once per link from the collector's callback.
  connect(client_, &DevToolsCapture::pageRead, this, [this](int, int, const PageLinks& page) {
    pageUrls_ << page.url;
    emit pageStarted(static_cast<int>(page.links.size()));
    collector_.addPage(page, [this](int i, int n) { emit linkAdded(i, n); });
  });
  connect(client_, &DevToolsCapture::finished, this, &LinkCapture::finished);
}

void LinkCapture::start(DevToolsPipe* pipe) {
  if (client_->isRunning()) return;  // the running capture's rows stay
  // This is reached only when no capture runs, so result() and pageUrls() hold the new capture's
  // pages alone.
  collector_ = LinkCollector();
  pageUrls_.clear();
  client_->start(pipe);
}

// --- The browser ----------------------------------------------------------------

CatcherBrowser::CatcherBrowser(QObject* parent) : QObject(parent), startTimer_(new QTimer(this)) {
  startTimer_->setSingleShot(true);
  // Closing the pipe answers its pending getVersion call with an empty object, and that already
  // answers the queue. The call below then finds waiting_ empty, so each callback still runs once.
  connect(startTimer_, &QTimer::timeout, this, [this] {
    // No answer in time: the half-started browser goes with its pipe.
    if (pipe_) pipe_->close();
    Failure f;
    f.noAnswer = true;
    answerWaiting(nullptr, f);
  });
}

// No callback runs after destruction. starting_ is cleared, and abandon() drops the pending
// getVersion reply before it closes the pipe.
CatcherBrowser::~CatcherBrowser() {
  // Those waiting go with this object; closing the pipe ends the browser.
  waiting_.clear();
  starting_ = false;
  if (pipe_) pipe_->abandon();
}

// The previous pipe is closed, not deleted. The new one is reparented so that it is destroyed with
// this object. starting_ and pid_ are left as they were.
void CatcherBrowser::attach(DevToolsPipe* pipe) {
  if (pipe_) pipe_->close();
  pipe->setParent(this);
  pipe_ = pipe;
}

void CatcherBrowser::ensure(std::function<void(DevToolsPipe*, const Failure&)> ready) {
  if (isOpen() && !starting_) {
    // Even a ready pipe is answered from the event loop, never inside the caller.
    QTimer::singleShot(0, this, [this, ready] { ready(pipe_, {}); });
    return;
  }
  waiting_ << std::move(ready);
  // A second ensure() during a start only joins the queue.
  if (starting_) return;
  // The pipe is not open at this point, or the method would have returned above.
  if (pipe_) pipe_->deleteLater();
  const platform::BrowserStart started = platform::StartBrowser(options_);
  if (started.fd < 0) {
    Failure f;
    f.failure = started.failure;
    f.detail = QString::fromStdString(started.detail);
    QTimer::singleShot(0, this, [this, f] { answerWaiting(nullptr, f); });
    return;
  }
  starting_ = true;
  pid_ = started.pid;
  auto* pipe = new DevToolsPipe(started.fd, this);
  pipe_ = pipe;
  startTimer_->start(kStartTimeoutMs);
  // The first answer says the browser is there; an ended browser closes
  // the pipe and answers empty at once.
  pipe->call(QStringLiteral("Browser.getVersion"), {}, {}, [this, self = QPointer(this), pipe](const QJsonObject& m) {
    // The reply is dropped if this object is gone, if the pipe was replaced by attach() or a new
    // start, or if the time-out has already answered. An empty message means the pipe closed.
    if (!self || pipe != pipe_ || !starting_) return;
    startTimer_->stop();
    if (m.isEmpty()) {
      Failure f;
      f.noAnswer = true;
      answerWaiting(nullptr, f);
      return;
    }
    answerWaiting(pipe, {});
  });
}

void CatcherBrowser::answerWaiting(DevToolsPipe* pipe, const Failure& failure) {
  starting_ = false;
  // The queue is taken out before any call, so a callback that calls ensure() starts a fresh
  // queue.
  const auto waiting = std::exchange(waiting_, {});
  for (const auto& ready : waiting) ready(pipe, failure);
}

void CatcherBrowser::openTab(const QString& url) {
  if (!isOpen()) return;
  pipe_->call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}}, {}, [](const QJsonObject&) {});
}

// Every text comes from the language file by key, with the default given inline. noAnswer wins
// over the platform code. None and NotRun share the "cannot run" text with the detail. The reason
// then fills %1 of the outer text.
QString BrowserFailureText(const core::TLanguage& language, const CatcherBrowser::Failure& failure) {
  const auto text = [&](int key, const char* def) {
    return QString::fromStdString(language.Text(kDownplanTips, key, def));
  };
  QString reason;
  using platform::BrowserFailure;
  if (failure.noAnswer) {
    reason = text(kTextNoAnswer, "浏览器没有应答");
  } else {
    switch (failure.failure) {
      case BrowserFailure::NoProgram:
        reason = text(kTextNoProgram, "没有找到 Chromium 浏览器程序");
        break;
      case BrowserFailure::ProfileNotPrivate:
        reason = text(kTextProfileShared, "浏览器配置文件夹 %1 不是本用户的私有文件夹").arg(failure.detail);
        break;
      case BrowserFailure::ProfileInUse:
        reason = text(kTextProfileInUse, "另一个浏览器正在使用配置文件夹 %1").arg(failure.detail);
        break;
      case BrowserFailure::NotRun:
      case BrowserFailure::None:
        reason = text(kTextNotRun, "无法运行 %1").arg(failure.detail);
        break;
    }
  }
  return text(kTextNoBrowser, "无法启动浏览器：%1").arg(reason);
}

}  // namespace tarrivo::catcher
