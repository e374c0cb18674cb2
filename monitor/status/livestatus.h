#pragma once
// The monitor's live state for the console (`tarrivo status`) and panels:
// the figures the window shows, taken from the metering core by the same
// code that composes the window's texts, answered over a local socket in
// the runtime directory (only to processes of the same user).
//
// Protocol: the client sends one line, "once" or "watch". The monitor
// answers with one JSON document per line: once, or now and again whenever
// a figure changes, until the client closes.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;

namespace tarrivo::monitor {

class MeterCore;

// The live state document (schema: docs/console.md, "status").
QJsonObject LiveStatusOf(const MeterCore& meter);

class TLiveStatusServer : public QObject {
  Q_OBJECT
 public:
  // Listens while it lives; `meter` outlives it.
  explicit TLiveStatusServer(MeterCore* meter, QObject* parent = nullptr);
  ~TLiveStatusServer() override;

  bool isListening() const;

 private:
  void accept();
  void readRequest(QLocalSocket* socket);
  void publish();

  MeterCore* meter_;
  QLocalServer* server_ = nullptr;
  struct Watcher {
    QPointer<QLocalSocket> socket;
    QByteArray last;  // the last document sent, without its time stamp
  };
  QList<Watcher> watchers_;
};

}  // namespace tarrivo::monitor
