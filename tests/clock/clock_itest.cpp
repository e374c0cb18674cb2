// The clock program and "tarrivo daytime" as processes, beside a stand-in
// for the monitor's window and a Daytime server on loopback.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTime>

#include <gtest/gtest.h>

#include "fixtures/daytime_server.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"

namespace tarrivo::clock {
namespace {

using tarrivo::testing::DaytimeTestServer;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::TestEnv;
using tarrivo::testing::waitForEvents;

// Tests start the clock program and the tarrivo command as child processes from the test binary
// directory, and judge them only from outside: exit codes, standard output and error, server
// connections, and whether a window of the clock's class exists. ClockProgram::start launches the
// clock with its channels forwarded and asserts that it starts within five seconds. runTarrivo
// runs the command to its end and collects its code and both streams in a CommandRun. Tests that
// need a server first write the settings file or a registry value naming a DaytimeTestServer, then
// start the process, then poll for effects with waitForEvents.
class ClockProgram : public TarrivoTest {
 protected:
  void start(QProcess& p) {
    // The path comes from TestEnv::binDir, so the binary that was just built is the one under
    // test.
    p.setProgram(QString::fromStdString(TestEnv::binDir() + "/clockmend"));
    p.setArguments({QStringLiteral("-ledgora")});
    // With forwarded channels the child's output goes to the test's own console, so this process
    // never has to read pipes for the clock.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    ASSERT_TRUE(p.waitForStarted(5000));
  }
};

TEST_F(ClockProgram, Message1725EndsIt) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003");
  env.writeFile("setting\\timer.ini", "[timer]\nurl=" + server.address() + "\n");
  kit::MessageEndpoint monitor;
  // With the main form's class registered, the clock finds what it looks for at start and stays
  // up; the next test leaves this out and expects it to end.
  ASSERT_TRUE(monitor.registerClass(QString::fromLatin1(kit::kClassMainForm)));

  QProcess clock;
  start(clock);
  // Polling FindWindowA by class waits until the clock has made its window, so the message posted
  // below has a receiver.
  ASSERT_TRUE(waitForEvents([] { return static_cast<bool>(kit::FindWindowA(kit::kClassWorldTimer)); }));
  // Its first tick asks the server.
  ASSERT_TRUE(waitForEvents([&] { return server.connections() > 0; }));
  // The message goes to the clock's class, not to a handle; the clock must then end by itself with
  // a normal exit and code 0.
  ASSERT_TRUE(kit::PostMessageA(kit::kClassWorldTimer, kit::WM_CLOSECLOCK, 0, 0));
  ASSERT_TRUE(waitForEvents([&] { return clock.state() == QProcess::NotRunning; }));
  EXPECT_EQ(clock.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(clock.exitCode(), 0);
}

TEST_F(ClockProgram, EndsAtOnceWithoutTheMonitor) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003");
  env.writeFile("setting\\timer.ini", "[timer]\nurl=" + server.address() + "\n");
  QProcess clock;
  start(clock);
  // With no main form class registered, the clock must end within ten seconds without any tick
  // reaching the server, so there are no connections and no window afterwards.
  ASSERT_TRUE(clock.waitForFinished(10000));
  EXPECT_EQ(clock.exitCode(), 0);
  EXPECT_EQ(server.connections(), 0);
  EXPECT_FALSE(kit::FindWindowA(kit::kClassWorldTimer));
}

// --- tarrivo daytime

struct CommandRun {
  // The -1 stays when the process does not finish within the limit, so a hang shows up as a wrong
  // exit code.
  int code = -1;
  std::string out;
  std::string err;
};

CommandRun runTarrivo(const QStringList& args) {
  QProcess p;
  p.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"), args);
  CommandRun r;
  // Both streams are read only after exit; 15 seconds is well beyond the 0.5 s and 1 s limits used
  // in the tests below.
  if (!p.waitForFinished(15000)) return r;
  r.code = p.exitCode();
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

class DaytimeCommand : public TarrivoTest {};

TEST_F(DaytimeCommand, PrintsWhatTheClockWouldShow) {
  DaytimeTestServer ctime("Tue May 20 03:15:00 2003\r\n");
  DaytimeTestServer nist("\n60000 23-02-25 12:34:56 00 0 0 791.2 UTC(NIST) * \n");
  // Eight characters, below the 19 a reply needs, so the command prints unknown.
  DaytimeTestServer shortReply("03:15:00");

  CommandRun r = runTarrivo({"daytime", QString::fromStdString(ctime.address())});
  EXPECT_EQ(r.code, 0) << r.err;
  // With no offset stored, the machine's own offset from UTC.
  const int ownOffset = QDateTime::currentDateTime().offsetFromUtc();
  // For example, a machine at UTC+8 has an offset of 28800 s, so the expected line is 11:15:00
  // followed by a newline.
  EXPECT_EQ(r.out, QTime(3, 15).addSecs(ownOffset).toString(QStringLiteral("HH:mm:ss")).toStdString() + "\n");

  // Host and offset from the clock's settings.
  env.writeFile("setting\\timer.ini", "[timer]\ntimezone=-1\ntimesecond=3600\nurl=" + nist.address() + "\n");
  r = runTarrivo({"daytime"});
  EXPECT_EQ(r.code, 0) << r.err;
  // timezone -1 times timesecond 3600 gives -3600 s; 12:34:56 from the NIST-style reply minus one
  // hour is 11:34:56.
  EXPECT_EQ(r.out, "11:34:56\n");
  // A host given wins over the file; the offset stays the file's.
  r = runTarrivo({"daytime", QString::fromStdString(ctime.address())});
  // The offset of -3600 s applied to 03:15:00 gives 02:15:00, although the host comes from the
  // argument and not from the file's url.
  EXPECT_EQ(r.out, "02:15:00\n");

  r = runTarrivo({"daytime", QString::fromStdString(shortReply.address())});
  EXPECT_EQ(r.code, 0) << r.err;
  // A reply without a time still exits with 0; only connection and argument problems change the
  // code.
  EXPECT_EQ(r.out, "unknown\n");
}

TEST_F(DaytimeCommand, AFailedConnectionExitsWithOne) {
  // A port nothing listens on, so the connection is refused at once rather than waiting for the
  // time limit.
  const QString dead = QStringLiteral("127.0.0.1:%1").arg(tarrivo::testing::UnusedLoopbackPort());
  CommandRun r = runTarrivo({"daytime", dead});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // The message names the address as it was given, so the test searches standard error for that
  // text.
  EXPECT_NE(r.err.find("connection to " + dead.toStdString() + " failed"), std::string::npos) << r.err;

  // 99999 is outside the 16-bit port range, so the address is refused without connecting, still
  // with code 1 and not the usage code 2.
  r = runTarrivo({"daytime", "127.0.0.1:99999"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("invalid time server"), std::string::npos) << r.err;

  r = runTarrivo({"daytime", "a", "b"});
  // Two positional arguments are a usage error, with code 2, apart from the runtime failure code
  // 1.
  EXPECT_EQ(r.code, 2);
}

TEST_F(DaytimeCommand, ASilentServerEndsWithinTheTimeLimit) {
  // Listening, never answering: the kernel takes the connection, nobody writes.
  QTcpServer silent;
  // Port 0 lets the system pick a free port, which serverPort then reports.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
  // The limit is given in seconds; 0.5 appears in the message as 500 ms.
  CommandRun r = runTarrivo({"daytime", "--timeout", "0.5", address});
  EXPECT_EQ(r.code, 1) << "ended by the time limit, with its message";
  EXPECT_NE(r.err.find("within 500 ms"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  // The stored limit when none is given.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Console]\n"
      "\"DaytimeTimeout\"=dword:00000001\n");
  // The stored DaytimeTimeout of 1 is taken as seconds, hence 1000 ms in the message.
  r = runTarrivo({"daytime", address});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("within 1000 ms"), std::string::npos) << r.err;

  r = runTarrivo({"daytime", "--timeout", "soon", address});
  // A limit that is not a number is a usage error, code 2.
  EXPECT_EQ(r.code, 2);
}

TEST_F(DaytimeCommand, JsonHoldsTheShownTime) {
  DaytimeTestServer ctime("Tue May 20 03:15:00 2003\r\n");
  const CommandRun r = runTarrivo({"daytime", "--json", QString::fromStdString(ctime.address())});
  ASSERT_EQ(r.code, 0) << r.err;
  // Output that is not valid JSON gives an empty object, so the field checks below fail instead of
  // the test crashing.
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  // With no offset stored, the machine's own offset from UTC.
  const int ownOffset = QDateTime::currentDateTime().offsetFromUtc();
  EXPECT_EQ(doc.value("time").toString(), QTime(3, 15).addSecs(ownOffset).toString(QStringLiteral("HH:mm:ss")));
  // offset_seconds holds the same offset that was added to the received time.
  EXPECT_EQ(doc.value("offset_seconds").toInt(), ownOffset);
  EXPECT_EQ(doc.value("server").toString().toStdString(), ctime.address());
}

}  // namespace
}  // namespace tarrivo::clock
