// The other program in the window-message and hot-key integration tests.
//
//   kit_peer listen <class>                 publish a window; print every message
//   kit_peer post <class> <msg> <w> <l> [n] post n messages (wParam w, w+1, ...)
//   kit_peer find <class>                   print "found" or "missing"
//   kit_peer hotkey <mods> <vk> <id>        register a hot key; print each WM_HOTKEY
//   kit_peer entry <mutex|-> <needs monitor 0|1> [<class> <msg>]
//                                           start as a program of the suite does
//
// Output lines: "ready <published>", "msg <msg> <wParam> <lParam>",
// "registered <ok> <window id>", "hotkey <id> <lParam>", "posted <ok count>",
// "outcome run|another|nomonitor|nolock".
// A listener ends on WM_CLOSE or when its standard input closes.

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/hotkey.h"
#include "kit/programentry.h"
#include "kit/winmsg.h"

using namespace tarrivo::kit;

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Ends the program when the test that started it goes away.
void quitWhenStdinCloses(QObject* parent) {
  auto* n = new QSocketNotifier(0, QSocketNotifier::Read, parent);
  QObject::connect(n, &QSocketNotifier::activated, parent, [n] {
    char buf[64];
    if (std::fread(buf, 1, 1, stdin) == 0) {
      n->setEnabled(false);
      QCoreApplication::quit();
    }
  });
}

// Starts through ProgramEntry, which creates the application itself; a
// program that runs stays until its standard input closes.
int runEntry(int& argc, char** argv) {
  ProgramOptions options;
  options.applicationTitle = QStringLiteral("kit_peer");
  if (std::string(argv[2]) != "-") options.mutexName = argv[2];
  options.needsMonitor = argc > 3 && std::string(argv[3]) == "1";
  if (argc > 5) {
    options.firstInstanceClass = argv[4];
    options.firstInstanceMessage = static_cast<UINT>(std::strtoul(argv[5], nullptr, 10));
  }
  ProgramEntry entry(argc, argv, options);
  switch (entry.outcome()) {
    case ProgramEntry::Outcome::Run:
      say("outcome run");
      break;
    case ProgramEntry::Outcome::AnotherInstance:
      say("outcome another");
      break;
    case ProgramEntry::Outcome::NoMonitor:
      say("outcome nomonitor");
      break;
    case ProgramEntry::Outcome::NoInstanceLock:
      say("outcome nolock");
      break;
  }
  if (!entry.shouldRun()) return entry.exitCode();
  quitWhenStdinCloses(QCoreApplication::instance());
  return entry.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc >= 3 && std::string(argv[1]) == "entry") return runEntry(argc, argv);
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return 2;
  const QString mode = args[1];
  const std::string cls = args[2].toStdString();

  if (mode == "find") {
    say(FindWindowA(cls) ? "found" : "missing");
    return 0;
  }
  if (mode == "post" && args.size() >= 6) {
    const UINT msg = args[3].toUInt();
    const WPARAM w = args[4].toULongLong();
    const LPARAM l = args[5].toLongLong();
    const int count = args.size() > 6 ? args[6].toInt() : 1;
    int ok = 0;
    for (int i = 0; i < count; ++i) ok += PostMessageA(cls, msg, w + WPARAM(i), l) ? 1 : 0;
    say("posted " + std::to_string(ok));
    return ok == count ? 0 : 1;
  }
  if (mode == "listen") {
    MessageEndpoint endpoint;
    const bool published = endpoint.registerClass(args[2]);
    QObject::connect(&endpoint, &MessageEndpoint::messageReceived, &app, [](quint32 m, quint64 w, qint64 l) {
      say("msg " + std::to_string(m) + " " + std::to_string(w) + " " + std::to_string(l));
      if (m == WM_CLOSE) QCoreApplication::quit();
    });
    quitWhenStdinCloses(&app);
    say(std::string("ready ") + (published ? "1" : "0"));
    return app.exec();
  }
  if (mode == "hotkey" && args.size() >= 5) {
    QWidget window;
    window.resize(50, 50);
    window.show();
    MessageEndpoint endpoint;
    QObject::connect(&endpoint, &MessageEndpoint::messageReceived, &app, [](quint32 m, quint64 w, qint64 l) {
      if (m == WM_HOTKEY) say("hotkey " + std::to_string(w) + " " + std::to_string(l));
    });
    const bool ok = RegisterHotKey(HWND(&endpoint), args[4].toInt(), args[2].toUInt(), args[3].toUInt());
    quitWhenStdinCloses(&app);
    say(std::string("registered ") + (ok ? "1 " : "0 ") + std::to_string(window.winId()));
    return app.exec();
  }
  return 2;
}
