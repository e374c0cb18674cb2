#pragma once
// The DevTools client of the page catcher: lists the browser's targets
// (HTTP "/json/list" on 127.0.0.1), and reads each page's title and links
// with one "Runtime.evaluate" over the page's WebSocket. Everything it
// receives is taken as hostile: only "page" targets whose socket is on the
// same loopback port are contacted, every value is checked for its type,
// and the capture limits apply on both ends.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "catcher/linkrules.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebSocket;

namespace tarrivo::catcher {

struct PageTarget {
  QString id;
  QString title;
  QString url;
  QString webSocketDebuggerUrl;
};

// The page targets of a "/json/list" answer, in its order: type "page"
// only, with a socket on ws://127.0.0.1:<port>/devtools/page/..., and not
// one of the browser's own pages (chrome:, devtools: ...).
QList<PageTarget> ParseTargetList(const QByteArray& json, quint16 port);

// The script a page runs to hand over its state, title and links.
QString PageScript();
// Reads the answer to PageScript's evaluation (the whole protocol message).
// Null when the answer is no usable result or the page is not complete yet
// (its document still loading: nothing is taken from it).
std::optional<PageLinks> ParsePageReply(const QByteArray& message);

// One capture: lists the targets, then reads the pages one after another.
// A page that does not answer in time (a dialog open, a script running) is
// skipped and left alone.
class DevToolsCapture : public QObject {
  Q_OBJECT
 public:
  explicit DevToolsCapture(QObject* parent = nullptr);
  ~DevToolsCapture() override;

  static constexpr int kListTimeoutMs = 5000;
  static constexpr int kPageTimeoutMs = 5000;
  static constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;
  static constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;

  void setPageTimeout(int ms) { pageTimeoutMs_ = ms; }
  // Starts a capture from the browser on 127.0.0.1:`port`.
  void start(quint16 port);
  bool isRunning() const { return running_; }

 signals:
  // Page `index` of `count` targets was read and is complete.
  void pageRead(int index, int count, const tarrivo::catcher::PageLinks& page);
  // The capture ended; `error` is empty when the target list was read.
  void finished(const QString& error);

 private:
  void onList(QNetworkReply* reply);
  void nextPage();
  void pageDone(const std::optional<PageLinks>& page);
  void finish(const QString& error);

  QNetworkAccessManager* network_ = nullptr;
  QPointer<QWebSocket> socket_;
  QTimer* pageTimer_ = nullptr;
  QList<PageTarget> targets_;
  int index_ = -1;
  quint16 port_ = 0;
  bool running_ = false;
  int pageTimeoutMs_ = kPageTimeoutMs;
};

}  // namespace tarrivo::catcher
