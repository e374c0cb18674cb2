/*
 * DevToolsPipe speaks the DevTools protocol over a socket built on the browser's pipe descriptor.
 * Each call gets a new id and goes out as compact JSON ended by a NUL byte, and its reply is filed
 * by id. The reply is called with the matching answer, or with an empty object if the pipe closes
 * first. The parsers turn target lists and page-evaluation answers into PageTarget and PageLinks.
 * DevToolsCapture walks one capture: Target.getTargets, then attach, Runtime.evaluate of
 * PageScript() and detach for each page. step_ numbers each wait so that late answers from a
 * given-up step are dropped, and a single timer guards the list and each page.
 */
#include "netclient/devtools.h"
#include "platform/browser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

namespace tarrivo::catcher {

namespace {

bool isBrowsersOwnPage(const QString& url) {
  // The match is case-insensitive, so the browser's own pages are excluded in any spelling.
  for (const char* scheme : {"chrome:", "chrome-untrusted:", "chrome-search:", "chrome-extension:", "devtools:"})
    if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
  return false;
}

QString stringOf(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

QJsonObject objectOf(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  return doc.isObject() ? doc.object() : QJsonObject();
}

}  // namespace

// --- The pipe -------------------------------------------------------------------

DevToolsPipe::DevToolsPipe(int fd, QObject* parent) : QObject(parent), socket_(new QLocalSocket(this)) {
  // If the descriptor is bad or the socket will not take it, the descriptor is closed. The pipe
  // then starts closed, and each call is answered empty.
  if (fd < 0 || !socket_->setSocketDescriptor(fd)) {
    platform::CloseBrowserPipe(fd);
    closed_ = true;
    return;
  }
  // 0 means no limit in Qt. onReadyRead enforces its own size bound.
  socket_->setReadBufferSize(0);
  connect(socket_, &QLocalSocket::readyRead, this, &DevToolsPipe::onReadyRead);
  connect(socket_, &QLocalSocket::disconnected, this, &DevToolsPipe::onClosed);
  // Any socket error counts as a close.
  connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) { onClosed(); });
}

DevToolsPipe::~DevToolsPipe() {
  // The socket is disconnected first, so destruction never runs onClosed, and pending replies are
  // not called.
  socket_->disconnect(this);
  socket_->abort();
}

bool DevToolsPipe::isOpen() const { return !closed_; }

void DevToolsPipe::call(const QString& method, const QJsonObject& params, const QString& sessionId, Reply reply) {
  if (closed_) {
    // Always later, never inside the caller.
    QTimer::singleShot(0, this, [reply] { reply({}); });
    return;
  }
  const int id = nextId_++;
  QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
  if (!params.isEmpty()) message.insert(QStringLiteral("params"), params);
  if (!sessionId.isEmpty()) message.insert(QStringLiteral("sessionId"), sessionId);
  // The reply is filed before the write, so an answer can always find it.
  pending_.insert(id, std::move(reply));
  // The NUL byte frames each message on the pipe.
  socket_->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + QByteArray(1, '\0'));
}

void DevToolsPipe::close() {
  if (closed_) return;
  socket_->abort();
  onClosed();
}

void DevToolsPipe::abandon() {
  // Pending replies are dropped first, so close() calls none of them.
  pending_.clear();
  close();
}

void DevToolsPipe::onReadyRead() {
  in_ += socket_->readAll();
  // Each NUL-ended message is parsed in turn. Messages without a numeric id are events, and ids
  // with no pending call are skipped. The reply is removed before it runs, and the loop stops if
  // the reply closed the pipe.
  for (;;) {
    const qsizetype end = in_.indexOf('\0');
    if (end < 0) break;
    const QJsonObject message = objectOf(in_.left(end));
    in_.remove(0, end + 1);
    const QJsonValue id = message.value(QLatin1String("id"));
    if (!id.isDouble()) continue;  // an event
    const auto it = pending_.find(id.toInt());
    if (it == pending_.end()) continue;
    const Reply reply = it.value();
    pending_.erase(it);
    reply(message);
    if (closed_) return;
  }
  // A message without end beyond the limit: the other side is no browser.
  if (in_.size() > kMaxMessageBytes) close();
}

void DevToolsPipe::onClosed() {
  // Once closed with nothing pending, this returns at once. Otherwise each pending reply gets an
  // empty object, and closed() is emitted only on the first close.
  if (closed_ && pending_.isEmpty()) return;
  const bool first = !closed_;
  closed_ = true;
  // The list is emptied before the calls, so a reply that makes a new call on the closed pipe is
  // answered later instead.
  const QHash<int, Reply> pending = std::exchange(pending_, {});
  for (const Reply& reply : pending) reply({});
  if (first) emit closed();
}

// --- Answers --------------------------------------------------------------------

QList<PageTarget> ParseTargetList(const QJsonObject& message) {
  QList<PageTarget> out;
  // A missing or non-array targetInfos gives an empty list. Only entries of type "page" with a
  // target id are kept.
  const QJsonValue infos = message.value(QLatin1String("result")).toObject().value(QLatin1String("targetInfos"));
  if (!infos.isArray()) return out;
  for (const QJsonValue& v : infos.toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    if (stringOf(o.value(QLatin1String("type"))) != QLatin1String("page")) continue;
    PageTarget t;
    t.id = stringOf(o.value(QLatin1String("targetId")));
    t.title = stringOf(o.value(QLatin1String("title")));
    t.url = stringOf(o.value(QLatin1String("url")));
    if (t.id.isEmpty() || isBrowsersOwnPage(t.url)) continue;
    out << t;
  }
  return out;
}

QList<PageTarget> ParseTargetList(const QByteArray& message) { return ParseTargetList(objectOf(message)); }

QString PageScript() {
  // Each .arg fills the lowest placeholder left, so %1 is the title cap, %2 the link count, %3 the
  // href cap, %4 the text cap and %5 the url cap. A page that is not complete comes back without
  // links.
  return QStringLiteral(
             "(() => {"
             " const d = document;"
             " const r = {readyState: String(d.readyState), url: String(d.URL).slice(0, %5),"
             " title: String(d.title).slice(0, %1), links: []};"
             " if (r.readyState !== 'complete') return r;"
             " const ls = d.links; const n = Math.min(ls.length, %2);"
             " for (let i = 0; i < n; i++) {"
             "  const a = ls[i];"
             "  r.links.push([String(a.href).slice(0, %3), String(a.innerText || a.textContent || '').slice(0, %4)]);"
             " }"
             " return r;"
             "})()")
      .arg(kMaxTitleLength * 2)
      .arg(kMaxLinksPerPage)
      .arg(kMaxAddressLength * 2)
      .arg(kMaxLinkTextLength * 4)
      .arg(kMaxAddressLength);
}

std::optional<PageLinks> ParsePageReply(const QJsonObject& message) {
  const QJsonObject result = message.value(QLatin1String("result")).toObject();
  // A thrown script or a page not yet complete gives no result. Links are capped again, pairs
  // without a string address are skipped, and non-string text becomes empty.
  if (result.contains(QLatin1String("exceptionDetails"))) return std::nullopt;
  const QJsonObject value = result.value(QLatin1String("result")).toObject().value(QLatin1String("value")).toObject();
  if (stringOf(value.value(QLatin1String("readyState"))) != QLatin1String("complete")) return std::nullopt;
  PageLinks page;
  page.url = stringOf(value.value(QLatin1String("url")));
  page.title = stringOf(value.value(QLatin1String("title")));
  const QJsonArray links = value.value(QLatin1String("links")).toArray();
  const qsizetype n = std::min<qsizetype>(links.size(), kMaxLinksPerPage);
  page.links.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const QJsonArray pair = links.at(i).toArray();
    if (pair.size() < 2 || !pair.at(0).isString()) continue;
    page.links.append({pair.at(0).toString(), stringOf(pair.at(1))});
  }
  return page;
}

std::optional<PageLinks> ParsePageReply(const QByteArray& message) { return ParsePageReply(objectOf(message)); }

// --- One capture ----------------------------------------------------------------

DevToolsCapture::DevToolsCapture(QObject* parent) : QObject(parent) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    // While index_ is −1 the list was awaited, so the capture fails. Otherwise only the current
    // page is given up, and the walk goes on.
    if (index_ < 0)
      finish(QStringLiteral("the browser did not list its pages"));
    else
      pageDone(std::nullopt);
  });
}

void DevToolsCapture::start(DevToolsPipe* pipe) {
  // A second start() during a capture is ignored. The new step number makes answers of any earlier
  // capture stale.
  if (running_) return;
  running_ = true;
  pipe_ = pipe;
  targets_.clear();
  index_ = -1;
  const int step = ++step_;
  if (!pipe_ || !pipe_->isOpen()) {
    QTimer::singleShot(0, this, [this] { finish(QStringLiteral("the browser is not running")); });
    return;
  }
  timer_->start(kListTimeoutMs);
  pipe_->call(QStringLiteral("Target.getTargets"), {}, {}, [self = QPointer(this), step](const QJsonObject& m) {
    if (self && step == self->step_) self->onList(m);
  });
}

void DevToolsCapture::onList(const QJsonObject& message) {
  timer_->stop();
  // An empty answer is what the pipe gives when it closes.
  if (message.isEmpty()) {
    finish(QStringLiteral("the browser closed its pipe"));
    return;
  }
  targets_ = ParseTargetList(message);
  nextPage();
}

void DevToolsCapture::nextPage() {
  ++index_;
  // Passing the last page ends the capture with an empty error, which means success.
  if (index_ >= targets_.size()) {
    finish({});
    return;
  }
  if (!pipe_ || !pipe_->isOpen()) {
    finish(QStringLiteral("the browser closed its pipe"));
    return;
  }
  const int step = ++step_;
  session_.clear();
  timer_->start(pageTimeoutMs_);
  const QJsonObject attach{{QStringLiteral("targetId"), targets_[index_].id}, {QStringLiteral("flatten"), true}};
  pipe_->call(
      QStringLiteral("Target.attachToTarget"), attach, {}, [this, self = QPointer(this), step](const QJsonObject& m) {
        if (!self) return;
        const QString session = stringOf(m.value(QLatin1String("result")).toObject().value(QLatin1String("sessionId")));
        // The page was given up while the attach was pending, for example by time-out.
        if (step != step_) {
          // Given up on meanwhile: let go of the page again.
          if (!session.isEmpty() && pipe_)
            pipe_->call(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), session}}, {},
                        [](const QJsonObject&) {});
          return;
        }
        // A failed attach or a closed pipe skips just this page.
        if (session.isEmpty()) {
          pageDone(std::nullopt);
          return;
        }
        session_ = session;
        const QJsonObject params{{QStringLiteral("expression"), PageScript()},
                                 {QStringLiteral("returnByValue"), true},
                                 {QStringLiteral("silent"), true}};
        pipe_->call(QStringLiteral("Runtime.evaluate"), params, session, [self, step](const QJsonObject& answer) {
          // The evaluation answer counts only if its step is still current.
          if (self && step == self->step_) self->pageDone(ParsePageReply(answer));
        });
      });
}

void DevToolsCapture::pageDone(const std::optional<PageLinks>& page) {
  timer_->stop();
  // Raising the step drops any answer still due for this page.
  ++step_;
  // Detaching leaves the page as it was; a busy page is never closed.
  if (!session_.isEmpty() && pipe_ && pipe_->isOpen())
    pipe_->call(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), session_}}, {},
                [](const QJsonObject&) {});
  session_.clear();
  // Only pages that gave links are reported, with their index and the number of targets.
  if (page) emit pageRead(index_, static_cast<int>(targets_.size()), *page);
  // From the event loop, so that a long list does not nest calls.
  QTimer::singleShot(0, this, [this] { nextPage(); });
}

void DevToolsCapture::finish(const QString& error) {
  timer_->stop();
  // This drops every outstanding answer. The signal goes out last, after running_ is cleared, so a
  // slot may start again.
  ++step_;
  running_ = false;
  emit finished(error);
}

}  // namespace tarrivo::catcher
