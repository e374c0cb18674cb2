/*
 * Reads the title and links of every ordinary page open in a browser over its DevTools endpoint on
 * 127.0.0.1. `start` fetches "/json/list" over HTTP, and `onList` turns the answer into `targets_`
 * through `ParseTargetList`. `nextPage` then opens one WebSocket per target and sends a single
 * "Runtime.evaluate" of `PageScript`. The answer, a timeout, a disconnect or a socket error all
 * end in `pageDone`, which drops the socket, emits `pageRead` for a complete page and queues the
 * next target. When `index_` passes the end of the list, `finish` clears `running_` and emits
 * `finished`.
 */
#include "catcher/devtools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace tarrivo::catcher {

namespace {

// The id of the only request sent on each socket; a message with any other id, or with none, is
// not the answer.
constexpr int kEvaluateId = 1;

bool isBrowsersOwnPage(const QString& url) {
  for (const char* scheme : {"chrome:", "chrome-untrusted:", "chrome-search:", "chrome-extension:", "devtools:"})
    if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
  return false;
}

// Any other type (number, null, object) or a missing key reads as empty, so a field of the wrong
// type is never converted.
QString stringOf(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

}  // namespace

// A document that is not an array gives an empty list, and entries that are not objects are
// skipped; the kept targets stay in the list's order.
QList<PageTarget> ParseTargetList(const QByteArray& json, quint16 port) {
  QList<PageTarget> out;
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isArray()) return out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    if (stringOf(o.value(QLatin1String("type"))) != QLatin1String("page")) continue;
    PageTarget t;
    t.id = stringOf(o.value(QLatin1String("id")));
    t.title = stringOf(o.value(QLatin1String("title")));
    t.url = stringOf(o.value(QLatin1String("url")));
    t.webSocketDebuggerUrl = stringOf(o.value(QLatin1String("webSocketDebuggerUrl")));
    if (isBrowsersOwnPage(t.url)) continue;
    // The socket must be the browser's own, on loopback: a list that points
    // elsewhere is not followed.
    const QUrl ws(t.webSocketDebuggerUrl, QUrl::StrictMode);
    if (!ws.isValid() || ws.scheme() != QLatin1String("ws") || ws.host() != QLatin1String("127.0.0.1") ||
        ws.port() != port || !ws.userInfo().isEmpty() || !ws.path().startsWith(QLatin1String("/devtools/page/")))
      continue;
    out << t;
  }
  return out;
}

// When the document is not complete, the script returns its state with no links, which
// `ParsePageReply` then rejects. The title, link and text lengths are cut inside the page at two
// or four times the capture limits, so even a huge page answers with a bounded message.
QString PageScript() {
  return QStringLiteral(
             "(() => {"
             " const d = document;"
             " const r = {readyState: String(d.readyState), title: String(d.title).slice(0, %1), links: []};"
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
      .arg(kMaxLinkTextLength * 4);
}

// Each early return gives null: not a JSON object, a different id, an exception thrown by the
// script, or a readyState other than "complete".
std::optional<PageLinks> ParsePageReply(const QByteArray& message) {
  const QJsonDocument doc = QJsonDocument::fromJson(message);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (o.value(QLatin1String("id")).toInt(-1) != kEvaluateId) return std::nullopt;
  const QJsonObject result = o.value(QLatin1String("result")).toObject();
  if (result.contains(QLatin1String("exceptionDetails"))) return std::nullopt;
  const QJsonObject value = result.value(QLatin1String("result")).toObject().value(QLatin1String("value")).toObject();
  if (stringOf(value.value(QLatin1String("readyState"))) != QLatin1String("complete")) return std::nullopt;
  PageLinks page;
  page.title = stringOf(value.value(QLatin1String("title")));
  const QJsonArray links = value.value(QLatin1String("links")).toArray();
  // The link count is capped again here because the page's answer is not relied on to keep the
  // script's limit.
  const qsizetype n = std::min<qsizetype>(links.size(), kMaxLinksPerPage);
  page.links.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const QJsonArray pair = links.at(i).toArray();
    // Entries whose address is not a string are dropped; a text of another type becomes empty.
    if (pair.size() < 2 || !pair.at(0).isString()) continue;
    page.links.append({pair.at(0).toString(), stringOf(pair.at(1))});
  }
  return page;
}

DevToolsCapture::DevToolsCapture(QObject* parent) : QObject(parent) {
  network_ = new QNetworkAccessManager(this);
  // Loopback only: never through a proxy of the environment.
  network_->setProxy(QNetworkProxy::NoProxy);
  pageTimer_ = new QTimer(this);
  pageTimer_->setSingleShot(true);
  // A page that does not answer within `pageTimeoutMs_` ends unread and the capture moves on.
  connect(pageTimer_, &QTimer::timeout, this, [this] { pageDone(std::nullopt); });
}

DevToolsCapture::~DevToolsCapture() {
  // `socket_` is a QPointer, so it is null here once the socket has already been deleted.
  if (socket_) socket_->abort();
}

void DevToolsCapture::start(quint16 port) {
  // Only `finish` clears `running_`, so a second `start` during a capture is ignored rather than
  // overlapping it.
  if (running_) return;
  running_ = true;
  port_ = port;
  targets_.clear();
  index_ = -1;
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)));
  request.setTransferTimeout(kListTimeoutMs);
  // Redirects are not followed, so the list is only read from the address asked for.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = network_->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    // Aborting makes the reply finish with an error, which `onList` reports instead of parsing a
    // partial list.
    if (received > kMaxListBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { onList(reply); });
}

void DevToolsCapture::onList(QNetworkReply* reply) {
  // Deferred because this runs inside the reply's own `finished` signal.
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    finish(QStringLiteral("the browser's page list could not be read: %1").arg(reply->errorString()));
    return;
  }
  targets_ = ParseTargetList(reply->read(kMaxListBytes), port_);
  nextPage();
}

void DevToolsCapture::nextPage() {
  // `index_` starts at -1, so the first call opens target 0. An empty target list goes straight to
  // `finish` with an empty error, which counts as success.
  ++index_;
  if (index_ >= targets_.size()) {
    finish({});
    return;
  }
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  socket_ = socket;
  socket->setProxy(QNetworkProxy::NoProxy);
  socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(kMaxMessageBytes));
  socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(kMaxMessageBytes));
  // The socket is the context object, so this handler goes away with the socket.
  connect(socket, &QWebSocket::connected, socket, [socket] {
    const QJsonObject params{{QStringLiteral("expression"), PageScript()},
                             {QStringLiteral("returnByValue"), true},
                             {QStringLiteral("silent"), true}};
    const QJsonObject call{{QStringLiteral("id"), kEvaluateId},
                           {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                           {QStringLiteral("params"), params}};
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
  });
  connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
    // Messages from a socket already given up (after a timeout, say) arrive with `socket_` changed
    // and are ignored.
    if (socket != socket_) return;
    const QByteArray bytes = text.toUtf8();
    // Events the page sends meanwhile carry no id; only the answer counts.
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    if (o.value(QLatin1String("id")).toInt(-1) != kEvaluateId) return;
    pageDone(ParsePageReply(bytes));
  });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] {
    if (socket == socket_) pageDone(std::nullopt);
  });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this, socket](QAbstractSocket::SocketError) {
            if (socket == socket_) pageDone(std::nullopt);
          });
  // Started before `open`, so connecting counts against the page's time as well.
  pageTimer_->start(pageTimeoutMs_);
  socket->open(QUrl(targets_[index_].webSocketDebuggerUrl));
}

void DevToolsCapture::pageDone(const std::optional<PageLinks>& page) {
  // Every end of a page comes here: the reply, the timer, a disconnect or an error.
  pageTimer_->stop();
  if (QWebSocket* s = socket_) {
    socket_ = nullptr;
    // Disconnected first, so the signals raised by `abort` cannot re-enter `pageDone` for the same
    // page.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
  // `index_` is zero-based, so the third of five targets is reported as (2, 5).
  if (page) emit pageRead(index_, static_cast<int>(targets_.size()), *page);
  // From the event loop, so that a long list does not nest calls.
  QTimer::singleShot(0, this, [this] { nextPage(); });
}

void DevToolsCapture::finish(const QString& error) {
  running_ = false;
  emit finished(error);
}

}  // namespace tarrivo::catcher
