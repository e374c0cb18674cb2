#pragma once
// The DevTools client of the page catcher. It talks to the suite's browser
// over the pipe that the browser was started with (no port: nobody else can
// reach it): lists the browser's targets ("Target.getTargets"), attaches to
// each page and reads its title and links with one "Runtime.evaluate".
// Everything it receives is taken as hostile: only "page" targets count,
// every value is checked for its type, and the capture limits apply on both
// ends.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "netclient/linkrules.h"

class QLocalSocket;
class QTimer;

namespace tarrivo::catcher {

// One end of a DevTools pipe: protocol messages (JSON) each ended by a NUL
// byte, over a stream socket. Calls are answered by id; a message that is
// no answer (an event) is dropped.
class DevToolsPipe : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;
  // The answer to a call (the whole message), or an empty object when the
  // pipe closed first.
  using Reply = std::function<void(const QJsonObject& message)>;

  // Takes over `fd` (closed with the object).
  explicit DevToolsPipe(int fd, QObject* parent = nullptr);
  ~DevToolsPipe() override;

  bool isOpen() const;
  // Sends one call; `sessionId` addresses an attached page ("" the browser).
  void call(const QString& method, const QJsonObject& params, const QString& sessionId, Reply reply);
  // Closes the pipe (the browser ends); pending calls are answered empty.
  void close();
  // Closes the pipe without answering the pending calls (their callers go).
  void abandon();

 signals:
  void closed();

 private:
  void onReadyRead();
  void onClosed();

  QLocalSocket* socket_;
  QByteArray in_;
  int nextId_ = 1;
  QHash<int, Reply> pending_;
  bool closed_ = false;
};

struct PageTarget {
  QString id;
  QString title;
  QString url;
};

// The page targets of a "Target.getTargets" answer (the whole message), in
// its order: type "page" only, not one of the browser's own pages
// (chrome:, devtools: ...), with a target id.
QList<PageTarget> ParseTargetList(const QJsonObject& message);
QList<PageTarget> ParseTargetList(const QByteArray& message);

// The script a page runs to hand over its state, address, title and links.
QString PageScript();
// Reads the answer to PageScript's evaluation (the whole protocol message).
// Null when the answer is no usable result or the page is not complete yet
// (its document still loading: nothing is taken from it).
std::optional<PageLinks> ParsePageReply(const QJsonObject& message);
std::optional<PageLinks> ParsePageReply(const QByteArray& message);

// One capture: lists the targets, then reads the pages one after another.
// A page that does not answer in time (a dialog open, a script running) is
// skipped and left alone.
class DevToolsCapture : public QObject {
  Q_OBJECT
 public:
  explicit DevToolsCapture(QObject* parent = nullptr);

  static constexpr int kListTimeoutMs = 5000;
  static constexpr int kPageTimeoutMs = 5000;

  void setPageTimeout(int ms) { pageTimeoutMs_ = ms; }
  // Starts a capture from the browser at the other end of `pipe`.
  void start(DevToolsPipe* pipe);
  bool isRunning() const { return running_; }

 signals:
  // Page `index` of `count` targets was read and is complete.
  void pageRead(int index, int count, const tarrivo::catcher::PageLinks& page);
  // The capture ended; `error` is empty when the target list was read.
  void finished(const QString& error);

 private:
  void onList(const QJsonObject& message);
  void nextPage();
  void pageDone(const std::optional<PageLinks>& page);
  void finish(const QString& error);

  QPointer<DevToolsPipe> pipe_;
  QTimer* timer_ = nullptr;
  QList<PageTarget> targets_;
  int index_ = -1;
  // Answers of an earlier step (a page given up on) carry an older number.
  int step_ = 0;
  QString session_;
  bool running_ = false;
  int pageTimeoutMs_ = kPageTimeoutMs;
};

}  // namespace tarrivo::catcher
