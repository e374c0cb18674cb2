// End to end: the monitor program on a program directory of its own meters a
// connection of the simulated line that the console companion dials and
// hangs up, writes its record, and counts it again at the next start.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/records/feefile.h"
#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "platform/services.h"

namespace tarrivo::monitor {
namespace {

// waitForFinished answers false for a process that already ended while
// events were being processed, so that case is checked first.
bool ended(QProcess* p, int ms) { return p->state() == QProcess::NotRunning || p->waitForFinished(ms); }

class TollgaugeTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    bin_ = QString::fromStdString(tarrivo::testing::TestEnv::binDir());
    processEnv_ = QProcessEnvironment::systemEnvironment();
    processEnv_.insert("QT_QPA_PLATFORM", "offscreen");
    processEnv_.insert("TARRIVO_LINESIM", bin_ + "/linesim");
    // Windows 2000 counts bytes from the dial-up statistics alone (XP would
    // fall back to a network interface of this machine while they are 0).
    processEnv_.insert("TARRIVO_WINVER", "5.0.2");
    // The monitor's LAN dial server stays on loopback, on a port of its own.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    processEnv_.insert("TARRIVO_LAN_LISTEN", "127.0.0.1");
    processEnv_.insert("TARRIVO_LAN_PORT", QString::number(probe.serverPort()));
    probe.close();
    qputenv("TARRIVO_WINVER", "5.0.2");
    platform::resetServices();
  }
  void TearDown() override {
    for (QProcess* p : monitors_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
      delete p;
    }
    run({"ras", "hangup"});
    qunsetenv("TARRIVO_WINVER");
  }

  // Runs the console companion; its standard output.
  std::string run(const QStringList& args, const QByteArray& input = {}, int* exitCode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(processEnv_);
    p.start(bin_ + "/tarrivo", args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (exitCode) *exitCode = p.exitCode();
    return p.readAllStandardOutput().toStdString();
  }

  QProcess* startMonitor() {
    auto* p = new QProcess;
    p->setProcessEnvironment(processEnv_);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(bin_ + "/tollgauge", {});
    monitors_.push_back(p);
    return p;
  }

  template <class Pred>
  bool waitFor(Pred pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
  }

  bool monitorWindowExists() { return static_cast<bool>(kit::FindWindowA(kit::kClassMainForm)); }

  std::string lastDialStatus() { return core::RegKey::root({}, true).text("LastDialStatus", ""); }
  bool lastDialStatusStored() {
    core::RegKey root = core::RegKey::root({}, true);
    return platform::RegQueryValueExA(root.handle(), "LastDialStatus", nullptr, nullptr) == platform::ERROR_SUCCESS;
  }

  QString bin_;
  QProcessEnvironment processEnv_;
  std::vector<QProcess*> monitors_;
};

TEST_F(TollgaugeTest, MetersASimulatedConnectionAndCountsItAtTheNextStart) {
  int rc = -1;
  run({"ras",
       "new",
       "Sim ISP",
       "--phone",
       "16300",
       "--user",
       "alice",
       "--password",
       "-",
       "--set",
       "SimPace=20",
       "--set",
       "SimRxRate=5000",
       "--set",
       "SimTxRate=1000",
       "--set",
       "SimIdleEvery=2",
       "--set",
       "SimIdleFor=600",
       "--set",
       "SimSpeed=57600"},
      "secret\n", &rc);
  ASSERT_EQ(rc, 0);
  {
    core::RegKey root = core::RegKey::root({}, true);
    root.setBoolean("PrgExit", false);  // exit without the confirmation
    root.setBoolean("FirstReg", false);
  }

  QProcess* monitor = startMonitor();
  // Up and running: the window takes messages and the totals of the start
  // were read (the event loop runs, timer 111 ticks).
  ASSERT_TRUE(waitFor([&] { return monitorWindowExists() && lastDialStatusStored(); }, 20000))
      << "the monitor did not come up";

  // A second start only asks the running one to show itself.
  QProcess* second = startMonitor();
  ASSERT_TRUE(ended(second, 20000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(monitor->state(), QProcess::Running);

  const double dialing = core::Now();
  run({"ras", "dial", "Sim ISP"}, {}, &rc);
  ASSERT_EQ(rc, 0);
  const double connected = core::Now();
  // Two seconds of traffic, then the line idles: the counters stand still.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  std::istringstream status(run({"ras", "status"}));
  std::string header;
  std::getline(status, header);
  std::string name, state, type, device, client, server;
  long long received = -1, sent = -1;
  std::getline(status, name, '\t');
  std::getline(status, state, '\t');
  std::getline(status, type, '\t');
  std::getline(status, device, '\t');
  std::getline(status, client, '\t');
  std::getline(status, server, '\t');
  status >> received >> sent;
  ASSERT_EQ(name, "Sim ISP");
  ASSERT_GT(received, 0);
  run({"ras", "hangup", "Sim ISP"}, {}, &rc);
  ASSERT_EQ(rc, 0);
  const double hungUp = core::Now();

  const std::string thisMon = env.path("Fee/ThisMon.fic");
  ASSERT_TRUE(waitFor([&] { return core::FeeRecordCount(thisMon) >= 1; }, 15000)) << "no record written";
  ASSERT_TRUE(waitFor([&] { return lastDialStatus().find("今日上网1次") != std::string::npos; }, 15000));
  const auto recs = core::ReadFeeFile(thisMon);
  ASSERT_EQ(recs.size(), 1u);
  const core::TFeeRecord& r = recs[0].record;
  EXPECT_EQ(r.accountName, "alice[16300]");
  // The monitor sees the line at its first tick after the line appeared
  // (while dialing or once connected) and last at its tick before the hang-up.
  const double second1 = 1.0 / 86400;
  const double start = r.startDate + r.dialTime, end = r.endDate + r.hangupTime;
  EXPECT_GE(start, dialing - 0.1 * second1) << (start - dialing) * 86400;
  EXPECT_LE(start, connected + 1.2 * second1) << (start - connected) * 86400;
  EXPECT_GE(end, hungUp - 1.5 * second1) << (hungUp - end) * 86400;
  EXPECT_LE(end, hungUp + 0.1 * second1) << (end - hungUp) * 86400;
  EXPECT_EQ(r.bytesReceived, received);
  EXPECT_EQ(r.bytesSent, sent);
  EXPECT_EQ(r.lineSpeed, 57600);
  EXPECT_EQ(r.localAddress, "10.64.0.2");
  EXPECT_EQ(r.serverAddress, "10.64.0.1");
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));

  // Close it (WM_CLOSE from another program), start it again: the totals
  // reader of the new start counts the record.
  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, kit::WM_CLOSE, 0, 0));
  ASSERT_TRUE(ended(monitor, 20000));
  EXPECT_EQ(monitor->exitCode(), 0);
  EXPECT_EQ(env.powerOffLog(), "");
  platform::RegDeleteValueA(core::RegKey::root({}, true).handle(), "LastDialStatus");
  core::RegKey::root({}, true).setBoolean("ExitShutDown", true);

  QProcess* again = startMonitor();
  ASSERT_TRUE(waitFor([&] { return lastDialStatus().find("今日上网1次") != std::string::npos; }, 20000))
      << lastDialStatus();
  ASSERT_TRUE(waitFor([&] { return monitorWindowExists(); }, 20000));
  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, kit::WM_CLOSE, 0, 0));
  ASSERT_TRUE(ended(again, 20000));
  // ExitShutDown powers the machine off after the exit (here: the recorder).
  EXPECT_NE(env.powerOffLog().find("poweroff"), std::string::npos);
  EXPECT_EQ(core::FeeRecordCount(thisMon), 1u);
}

TEST_F(TollgaugeTest, StatusAnswersWithTheFiguresOfTheRunningMonitor) {
  int rc = -1;
  run({"status", "--json"}, {}, &rc);
  EXPECT_EQ(rc, 3) << "no monitor runs";
  run({"ras", "new", "Sim ISP", "--phone", "16300", "--user", "alice", "--set", "SimPace=20", "--set", "SimRxRate=5000",
       "--set", "SimTxRate=1000", "--set", "SimIdleEvery=2", "--set", "SimIdleFor=600"},
      {}, &rc);
  ASSERT_EQ(rc, 0);
  {
    core::RegKey root = core::RegKey::root({}, true);
    root.setBoolean("PrgExit", false);
    root.setBoolean("FirstReg", false);
  }
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return monitorWindowExists() && lastDialStatusStored(); }, 20000));
  auto status = [&](const QStringList& extra, int* code = nullptr) {
    return run(QStringList{"status"} + extra, {}, code);
  };
  auto document = [&] {
    int code = -1;
    const std::string out = status({"--json"}, &code);
    EXPECT_EQ(code, 0) << out;
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
  };
  EXPECT_EQ(document()["connection"].toObject()["state"].toString(), "offline");
  status({"--alert"}, &rc);
  EXPECT_EQ(rc, 0) << "no plan limit is on";

  run({"ras", "dial", "Sim ISP"}, {}, &rc);
  ASSERT_EQ(rc, 0);
  const double connected = core::Now();
  // Two seconds of traffic, then the line idles: the counters stand still.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  const QJsonObject doc = document();
  const QJsonObject c = doc["connection"].toObject();
  EXPECT_EQ(c["state"].toString(), "online");
  EXPECT_EQ(c["entry"].toString(), "Sim ISP");
  EXPECT_EQ(c["account"].toString(), "alice[16300]");
  const double seconds = (core::Now() - connected) * 86400;
  EXPECT_NEAR(c["online_seconds"].toDouble(), seconds, 2.0) << "within one tick of the line's time";
  std::istringstream ras(run({"ras", "status"}));
  std::string header, line;
  std::getline(ras, header);
  std::getline(ras, line);
  std::vector<std::string> f;
  std::istringstream cells(line);
  for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
  ASSERT_EQ(f.size(), 10u) << line;
  EXPECT_GT(c["bytes_received"].toDouble(), 0);
  EXPECT_EQ(static_cast<long long>(c["bytes_received"].toDouble()), std::stoll(f[6]));
  EXPECT_EQ(static_cast<long long>(c["bytes_sent"].toDouble()), std::stoll(f[7]));
  const QJsonObject texts = doc["texts"].toObject();
  EXPECT_EQ(texts["connection_fee"].toString(), QString::number(c["fee"].toDouble(), 'f', 2));
  EXPECT_EQ(status({"--oneline", "{connection.state} {connection.entry}"}), "online Sim ISP\n");

  // --watch prints at once and again on each change, until stopped.
  QProcess watch;
  watch.setProcessEnvironment(processEnv_);
  watch.start(bin_ + "/tarrivo", {"status", "--watch", "0", "--json"});
  ASSERT_TRUE(waitFor([&] { return watch.canReadLine(); }, 10000));
  EXPECT_TRUE(QJsonDocument::fromJson(watch.readLine()).isObject());
  watch.kill();
  watch.waitForFinished(3000);

  // A day fee limit of 0 is passed at once: --alert says so.
  {
    core::RegKey plan = core::RegKey::root("alice[16300]\\plan", true);
    plan.setBoolean("chkdayFee", true);
    plan.setText("edtodayfee", "0");
  }
  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, kit::WM_SETTINGSSAVED, 0, 0));
  ASSERT_TRUE(waitFor(
      [&] {
        status({"--alert"}, &rc);
        return rc == 1;
      },
      10000));
  EXPECT_THAT(status({"--alert"}), ::testing::HasSubstr("plan limit reached: day"));
  EXPECT_EQ(document()["limits_reached"].toArray().first().toString(), "day");

  const long long received = static_cast<long long>(document()["connection"].toObject()["bytes_received"].toDouble());
  run({"ras", "hangup", "Sim ISP"}, {}, &rc);
  ASSERT_EQ(rc, 0);
  const std::string thisMon = env.path("Fee/ThisMon.fic");
  ASSERT_TRUE(waitFor([&] { return core::FeeRecordCount(thisMon) >= 1; }, 15000));
  EXPECT_EQ(core::ReadFeeFile(thisMon)[0].record.bytesReceived, received);
  ASSERT_TRUE(kit::PostMessageA(kit::kClassMainForm, kit::WM_CLOSE, 0, 0));
}

}  // namespace
}  // namespace tarrivo::monitor
