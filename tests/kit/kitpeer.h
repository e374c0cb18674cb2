#pragma once
// The kit_peer helper program as the integration tests drive it: started
// with arguments, read line by line, ended when the test lets go of it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>

namespace tarrivo::kit {

// A kit_peer process and the lines it printed.
class Peer {
 public:
  explicit Peer(const QStringList& args) {
    proc_.setProgram(QStringLiteral(KIT_PEER_PATH));
    proc_.setArguments(args);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
  }
  ~Peer() {
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(2000)) {
      proc_.kill();
      proc_.waitForFinished(2000);
    }
  }
  // Waits up to `ms` for a line starting with `prefix`; returns it or "".
  QString waitLine(const QString& prefix, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      for (int i = 0; i < lines_.size(); ++i) {
        if (lines_[i].startsWith(prefix)) return lines_.takeAt(i);
      }
      if (t.elapsed() > ms) return {};
      proc_.waitForReadyRead(50);
      while (proc_.canReadLine()) lines_ << QString::fromUtf8(proc_.readLine()).trimmed();
      QCoreApplication::processEvents();
    }
  }
  // waitForFinished answers false for a process that already ended while
  // its output was being read, so that case is checked first.
  bool finished(int ms) { return proc_.state() == QProcess::NotRunning || proc_.waitForFinished(ms); }
  int exitCode() const { return proc_.exitCode(); }
  // SIGTERM, as a log-out or a service manager ends a program.
  void terminate() { proc_.terminate(); }
  void killHard() {
    ::kill(static_cast<pid_t>(proc_.processId()), SIGKILL);
    proc_.waitForFinished(2000);
  }

 private:
  QProcess proc_;
  QStringList lines_;
};

}  // namespace tarrivo::kit
