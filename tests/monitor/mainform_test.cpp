// Start-up, messages, exit request and close of the main window.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/settings/autostart.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "kit/hotkey.h"
#include "kit/msg.h"
#include "kit/winmsg.h"
#include "monitor/lan/srv2cli.h"
#include "monitor/mainform.h"
#include "monitor/menus/dialogs.h"
#include "monitor/meter/recoveryfile.h"
#include "monitor/news/newsstore.h"
#include "monitor/news/newsthreads.h"
#include "monitor/programentry.h"
#include "platform/ini.h"
#include "platform/passwordhash.h"
#include "tests/core/settle_pause.h"
#include "tests/monitor/meter_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

using core::EncodeDate;
using core::EncodeTime;

// Answers every modal window that opens (message boxes, dialogs) with
// `answer`, recording their texts.
class ModalAnswerer {
 public:
  // Polls every 5 ms for the active modal widget and hands it to `answer_`. Modal dialogs run a
  // nested event loop, so the timer keeps firing inside their exec() and can answer them. The
  // callback runs again on every tick while a modal stays open, so a callback that does not close
  // it is called repeatedly.
  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    // Capturing `this` is fine because the timer is a member: it stops and disconnects when the
    // answerer leaves scope, so each test decides exactly which block of code it answers.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        // Only message boxes add a text; other dialogs such as TfrmClose are answered but not
        // recorded. A box left open is recorded once per tick.
        if (auto* box = qobject_cast<QMessageBox*>(w)) texts.push_back(box->text().toStdString());
        answer_(w);
      }
    });
    timer_.start();
  }
  // One entry per tick that found a message box open. With pressYes the box closes on its first
  // tick, so each question appears once, as the size check in the recovery test relies on.
  std::vector<std::string> texts;

 private:
  // Called with whatever modal is active, message box or not; it must test the type itself.
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
};

// Clicks Yes when the box has that button and rejects the box otherwise. Any modal that is not a
// QMessageBox is left untouched and offered again on the next tick.
void pressYes(QWidget* w) {
  if (auto* box = qobject_cast<QMessageBox*>(w))
    box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->reject();
}

// Each test gets a fake clock, two fake dial-up entries and a private LAN port. Tests that build a
// TMainForm wait for its record threads before the form is destroyed.
class MainFormTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // Every time the monitor reads comes from `clock`, so ticks advance only through
    // advanceSeconds.
    platform::setClock(&clock);
    // The order matters: "Sim" becomes CBIsp index 0 and "Office" index 1, which the cbisp and
    // metered-key checks below depend on.
    ras.addEntry({"Sim", "16300", "alice", "pw"});
    ras.addEntry({"Office", "16900", "bob", "pw2"});
    // The LAN dial server of every window here listens on loopback only, on
    // a port no other test uses.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe is closed again so that the monitor can
    // bind the same number.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    lanPort = probe.serverPort();
    probe.close();
    qputenv("TARRIVO_LAN_LISTEN", "127.0.0.1");
    qputenv("TARRIVO_LAN_PORT", QByteArray::number(lanPort));
  }
  void TearDown() override {
    // The variables are process-wide, so they are removed to keep them from reaching tests outside
    // this fixture.
    qunsetenv("TARRIVO_LAN_LISTEN");
    qunsetenv("TARRIVO_LAN_PORT");
  }
  quint16 lanPort = 0;
  // Unlike waitFor, this always spends the full `ms`. It is used where data must be given time to
  // travel, with no condition to test.
  void pump(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  template <class Pred>
  bool waitFor(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
  }
  // The monitor's own settings key, reached with an empty subkey path.
  core::RegKey root() { return core::RegKey::root({}, true); }

  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};
  platform::FakeRas ras;
};

// Builds one form on a clean home, then a second one, to show that the first run sets things up
// without settling and that the next start does settle.
TEST_F(MainFormTest, FirstRunOnACleanMachine) {
  // A record of an earlier period that an automatic settlement on the 9th would move.
  std::filesystem::create_directories(env.path("Fee"));
  // The lambda is invoked at once, so the call appends a single hang-up record dated earlier in
  // the month than the clock.
  ASSERT_TRUE(core::AppendFeeRecords(env.path("Fee/ThisMon.fic"), [] {
    core::TFeeRecord r;
    r.startDate = r.endDate = EncodeDate(2024, 3, 1);
    r.dialTime = EncodeTime(8, 0, 0);
    r.hangupTime = EncodeTime(9, 0, 0);
    r.accountName = kAccount;
    return std::vector<core::TFeeRecord>{r};
  }()));
  {
    // Balance values under the account's own key; the scope closes the key before the form starts.
    core::RegKey balance = core::RegKey::root(std::string(kAccount) + "\\balance", true);
    balance.setInteger("PhoneBalance", 9);
    balance.setBoolean("canphone", true);
  }
  env.writeFile("old.his", "visited");  // moved into URL when that is made
  {
    // Scoped so this form, with its timers and lock, is gone before `second` is built below.
    TMainForm form(false);
    EXPECT_TRUE(form.FirstRun);
    EXPECT_TRUE(env.exists("URL/old.his"));
    EXPECT_FALSE(env.exists("old.his"));
    // Twelve splash steps, rising to 100; any added or dropped start-up step changes this list.
    EXPECT_EQ(form.SplashProgress, (std::vector<int>{1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 100}));
    // Cleared after the first run; this is what makes `second.FirstRun` false.
    EXPECT_FALSE(root().boolean("FirstReg", true));
    EXPECT_TRUE(root().boolean("OnlineHide", false));
    // The stored path ends in a slash, so readers can append a file name to it directly.
    EXPECT_EQ(root().text("AppPath"), env.home() + "/");
    EXPECT_EQ(root().text("defaultname"), kAccount);
    core::RegKey run(platform::HKEY_LOCAL_MACHINE, core::kRunKey, false);
    EXPECT_FALSE(run.text(core::kRunValue).empty());
    // The desktop's autostart entry is what starts the monitor at log-in; its
    // TryExec makes it do nothing once the suite is removed.
    const std::string entry = core::AutostartEntryPath();
    ASSERT_FALSE(entry.empty());
    EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
    EXPECT_TRUE(core::StartWithSystemRegistered());
    EXPECT_TRUE(form.AutostartRegistered);
    std::ifstream in(entry);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The newlines on both sides require TryExec to be a whole line of its own, not a prefix of a
    // longer path.
    EXPECT_NE(text.find("\nTryExec=" + core::MonitorProgramPath() + "\n"), std::string::npos) << text;
    for (const char* dir : {"tmp", "setting", "icons", "Fee", "URL"}) EXPECT_TRUE(env.exists(dir)) << dir;
    // No settlement on the first run.
    EXPECT_EQ(core::FeeRecordCount(env.path("Fee/ThisMon.fic")), 1u);
    // One entry per fake dial-up entry added in SetUp.
    EXPECT_EQ(form.CBIsp->count(), 2);
    EXPECT_EQ(form.meter()->Accounts().MeteredKey, kAccount);
    EXPECT_TRUE(form.timer111()->isActive());
    EXPECT_EQ(form.timer111()->interval(), 1000);
    // Destroying the form while its record threads still run would end the test in the middle of
    // their file writes.
    waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  }
  // Not a first run any more, so the start-up settlement moves the record out of ThisMon.fic into
  // the month file checked below.
  TMainForm second(false);
  EXPECT_FALSE(second.FirstRun);
  EXPECT_EQ(core::FeeRecordCount(env.path("Fee/ThisMon.fic")), 0u);
  EXPECT_EQ(core::FeeRecordCount(env.path("Fee/fee202402.fic")), 1u);
  waitFor([&] { return !second.meter()->RecordThreadsActive(); });
}

TEST_F(MainFormTest, VersionDependentFixes) {
  struct Case {
    const char* version;  // nullptr: absent
    bool logDeletedAfter;
    bool tabFixed;
  } cases[] = {{nullptr, false, true}, {"1.40", false, true}, {"1.42", true, true}, {"9.00", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "absent");
    // Removes what the previous case's close wrote, so the "absent" case really starts without a
    // version.
    platform::RegDeleteValueA(root().handle(), "version");
    if (c.version) root().setExtended("version", core::StrToExtendedDef(c.version, 0));
    root().setBoolean("LOGdeleted", true);
    root().setBoolean("FirstReg", false);
    // Rewritten each pass without N_Delay, so the -2 default shows that no fix ran.
    env.writeFile("setting/Tab.ini", "[Tag]\nOther=1\n");
    {
      TMainForm form(false);
      EXPECT_EQ(root().boolean("LOGdeleted", false), c.logDeletedAfter);
      EXPECT_EQ(platform::GetPrivateProfileIntA("Tag", "N_Delay", -2, env.path("setting/Tab.ini")),
                c.tabFixed ? 20 : -2);
      // FormClose must succeed for the version to be written back before the checks below.
      ASSERT_TRUE(form.FormClose());
      waitFor([&] { return !form.meter()->RecordThreadsActive(); });
    }
    // Every close leaves 9.00, so the fixes happen at most once.
    EXPECT_DOUBLE_EQ(static_cast<double>(root().extended("version", 0)), 9.0);
    std::vector<std::uint8_t> data;
    platform::DWORD type = 0;
    // The value is stored as 10 raw bytes, the size of an 80-bit extended number, not as text or a
    // DWORD.
    ASSERT_EQ(platform::RegQueryValueExA(root().handle(), "Version", &type, &data), platform::ERROR_SUCCESS);
    EXPECT_EQ(type, platform::REG_BINARY);
    EXPECT_EQ(data.size(), 10u);
  }
}

// A stored cbisp inside the list selects that entry, and one past the end or negative falls back
// to index 0. The current connection and the metered key follow the chosen entry.
TEST_F(MainFormTest, SelectedConnectionFollowsCbispWithinTheList) {
  // Cases 5 and -3 cover one index beyond the end and one below zero; both land on "Sim".
  for (auto [stored, expected] : {std::pair{1, 1}, std::pair{5, 0}, std::pair{-3, 0}}) {
    root().setInteger("cbisp", stored);
    TMainForm form(false);
    EXPECT_EQ(form.CBIsp->currentIndex(), expected) << stored;
    EXPECT_EQ(form.meter()->Accounts().CurrentConnection, expected == 1 ? "Office" : "Sim");
    // The metered key is built from the entry's user and number in brackets, as "bob[16900]" for
    // the second entry.
    EXPECT_EQ(form.meter()->Accounts().MeteredKey, expected == 1 ? "bob[16900]" : kAccount);
    waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  }
}

// Stored hot-key texts become global atoms named with '+' replaced by '_', as "Alt+F5" becomes
// "Alt_F5". Slots with no stored text get their defaults, as slots 3 and 6 show. FormClose deletes
// the atoms and leaves their handles at 0.
TEST_F(MainFormTest, HotKeyTextsGiveTheirAtoms) {
  root().setBoolean("HotKey", true);
  root().setText("hotkeyDial1", "Alt+F5");
  root().setText("hotkeyDial2", "Ctrl+F13");
  TMainForm form(false);
  EXPECT_EQ(kit::GlobalGetAtomNameA(form.HotKeyAtoms[1]), "Alt_F5");
  EXPECT_EQ(kit::GlobalGetAtomNameA(form.HotKeyAtoms[2]), "Ctrl_F13");
  EXPECT_EQ(kit::GlobalGetAtomNameA(form.HotKeyAtoms[3]), "Ctrl_F10");  // default
  EXPECT_EQ(kit::GlobalGetAtomNameA(form.HotKeyAtoms[6]), "Ctrl_F8");
  ASSERT_TRUE(form.FormClose());
  EXPECT_EQ(form.HotKeyAtoms[1], 0);
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

TEST_F(MainFormTest, ExitPasswordPaths) {
  TMainForm form(false);
  // Builds an answerer for the close dialog. It checks that the password field is enabled only
  // when a keyword is stored, then types `typed` and presses OK.
  auto answerClose = [](const std::string& typed) {
    return [typed](QWidget* w) {
      if (auto* d = qobject_cast<TfrmClose*>(w)) {
        EXPECT_EQ(d->FlatEdit1->isEnabled(), !d->Keywrd.empty());
        d->FlatEdit1->setText(QString::fromStdString(typed));
        d->btnOK->click();
      }
    };
  };
  // PrgExit off: no question at all.
  root().setBoolean("PrgExit", false);
  {
    // Fails the test if any modal opens while PrgExit is off.
    ModalAnswerer never([](QWidget*) { ADD_FAILURE() << "no dialog expected"; });
    EXPECT_TRUE(form.JudgeExit());
  }
  root().setBoolean("PrgExit", true);
  struct Case {
    std::string stored, typed;
    bool exits;
  } cases[] = {
      {"", "", true},
      {platform::HashPassword("s3cret"), "wrong", false},
      {platform::HashPassword("s3cret"), "  s3cret ", true},
      {"plain", "plain", true},  // a clear value from an older store
      {"plain", "Plain", false},
  };
  for (const auto& c : cases) {
    root().setText("password", c.stored);
    // A fresh answerer each pass. Its timer stops when the pass ends, so no answer leaks into the
    // next case.
    ModalAnswerer answer(answerClose(c.typed));
    EXPECT_EQ(form.JudgeExit(), c.exits) << c.typed;
  }
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// Four wrong entries end the check with false. The counter shows the dialog opens exactly four
// times before giving up.
TEST_F(MainFormTest, ManagementPasswordAllowsFourTries) {
  root().setText("password", platform::HashPassword("key"));
  int tries = 0;
  ModalAnswerer answer([&](QWidget* w) {
    if (auto* d = qobject_cast<TfrmJudge*>(w)) {
      ++tries;
      d->edtKey->setText(QStringLiteral("nope"));
      d->FlatButton1->click();
    }
  });
  // Called with no parent window; the dialogs still open as modals that the answerer finds.
  EXPECT_FALSE(CheckManagementPassword(nullptr));
  EXPECT_EQ(tries, 4);
}

// Before any form, no lock is held. Once a hidden form holds it, a second check reports another
// instance and makes the running window show itself, which waitFor observes. The lock is then
// released and the check is false again.
TEST_F(MainFormTest, SecondInstanceShowsTheRunningWindow) {
  ASSERT_FALSE(AnotherInstanceRuns());
  root().setBoolean("onlineHide", true);
  TMainForm form(false);
  EXPECT_FALSE(form.isVisible());
  // This call both reports true and signals the hidden form; the show arrives asynchronously,
  // hence the wait after it.
  EXPECT_TRUE(AnotherInstanceRuns());
  EXPECT_TRUE(waitFor([&] { return form.isVisible(); }));
  ReleaseInstanceMutex();
  EXPECT_FALSE(AnotherInstanceRuns());
  ReleaseInstanceMutex();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// Hint windows are counted as top-level labels of tooltip type. The form adds at least one, and
// destroying the form must remove all it added.
TEST_F(MainFormTest, HintWindowGoesWithTheMainWindow) {
  const auto hintWindows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QLabel*>(w) && w->windowType() == Qt::ToolTip) ++n;
    return n;
  };
  const int before = hintWindows();
  {
    TMainForm form(false);
    EXPECT_GT(hintWindows(), before);
    waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  }
  EXPECT_EQ(hintWindows(), before);
}

// With the runtime directory blocked, the lock cannot be taken. Each check then reports another
// instance, so no monitor would start, and the failure is written to tarrivo.log.
TEST_F(MainFormTest, NoMonitorWhenTheInstanceLockCannotBeHad) {
  env.blockRuntimeDirectory();
  EXPECT_TRUE(AnotherInstanceRuns());
  EXPECT_TRUE(AnotherInstanceRuns());
  EXPECT_NE(env.readFile("tarrivo.log").find("single-instance lock"), std::string::npos);
}

// 120 is the idle time before any plan value is stored. After meIdlesse is written and the posted
// message is handled, the meter rereads the plan of the metered account. The post is asynchronous,
// hence the wait.
TEST_F(MainFormTest, SettingsSavedReloadsThePlanOfTheMeteredAccount) {
  TMainForm form(false);
  EXPECT_EQ(form.meter()->Accounts().Plan.idleTime, 120);
  core::RegKey::root(std::string(kAccount) + "\\plan", true).setText("meIdlesse", "45");
  kit::PostMessageA(kit::kClassMainForm, kit::WM_SETTINGSSAVED, 0, 0);
  EXPECT_TRUE(waitFor([&] { return form.meter()->Accounts().Plan.idleTime == 45; }));
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

TEST_F(MainFormTest, ConnectionRunningAtStartKeepsItsRealStartAndNoQuestion) {
  // A live "Sim" connection exists before the form starts, so the monitor picks up a running call
  // rather than a new one.
  const platform::HRASCONN h = ras.addConnection("Sim");
  platform::RAS_STATS stats;
  stats.dwConnectDuration = 600000;  // ten minutes
  stats.dwBps = 56000;
  ras.setStatistics(h, stats);
  // The recovery file of this same connection, last saved a minute ago.
  core::TFeeRecord mirror;
  mirror.startDate = mirror.endDate = EncodeDate(2024, 3, 9);
  mirror.dialTime = mirror.onlineTime = EncodeTime(9, 50, 0);
  mirror.hangupTime = mirror.offlineTime = EncodeTime(9, 59, 0);
  mirror.accountName = kAccount;
  mirror.bytesSent = 10;
  // A recovery file for the same account that is still connected must be kept silently: the
  // never-answerer fails on any question, and onhalt.ini is gone afterwards.
  ASSERT_TRUE(SaveRecoveryFile(mirror));
  ModalAnswerer never([](QWidget*) { ADD_FAILURE() << "no question expected"; });
  TMainForm form(false);
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
  // The form starts at the clock's base time; one second on, the first tick works out the shown
  // duration.
  clock.advanceSeconds(1);
  form.meter()->Tick();
  // 600 s reported and 4 s for the start, counted back from the first tick.
  EXPECT_EQ(form.meter()->Display().Texts.PhoneTimeText, "00:10:04");
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// The recovery file describes a call with no live connection behind it, so the monitor asks once
// whether to keep it. Yes writes it to ThisMon.fic with the 30-minute span from 8:00 to 8:30.
TEST_F(MainFormTest, RestartAfterAnEndedConnectionAsksToKeepIt) {
  core::TFeeRecord lost;
  lost.startDate = lost.endDate = EncodeDate(2024, 3, 9);
  lost.dialTime = lost.onlineTime = EncodeTime(8, 0, 0);
  lost.hangupTime = lost.offlineTime = EncodeTime(8, 30, 0);
  lost.accountName = kAccount;
  lost.bytesReceived = 1000;
  lost.bytesSent = 100;
  ASSERT_TRUE(SaveRecoveryFile(lost));
  ModalAnswerer yes(pressYes);
  TMainForm form(false);
  ASSERT_EQ(yes.texts.size(), 1u);
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
  const auto recs = core::ReadFeeFile(env.path("Fee/ThisMon.fic"));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].record.phoneDuration, "00:30:00");
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// Another program settles by hand and is paused mid-way. A monitor that starts in that window, not
// on a first run, must leave the settlement alone. When it resumes, the two early records go to
// the month file and only the later one stays open.
TEST_F(MainFormTest, StartUpLeavesASettlementOfAnotherProgramAlone) {
  root().setBoolean("FirstReg", false);
  std::filesystem::create_directories(env.path("Fee"));
  auto record = [](int day) {
    core::TFeeRecord r;
    r.startDate = r.endDate = EncodeDate(2024, 3, day);
    r.dialTime = r.onlineTime = EncodeTime(8, 0, 0);
    r.hangupTime = r.offlineTime = EncodeTime(9, 0, 0);
    r.phoneDuration = "01:00:00";
    r.accountName = kAccount;
    return r;
  };
  const std::vector<core::TFeeRecord> settled = {record(1), record(5)};
  const core::TFeeRecord open = record(20);
  // The open record sits between the settled ones, so the split depends on each record's date and
  // not on its place in the file.
  ASSERT_TRUE(core::WriteFeeFile(env.path("Fee/ThisMon.fic"), {settled[0], open, settled[1]}));

  // The configuration program settles by hand; it has written the records
  // that stay open to its scratch file when the monitor starts.
  core::SettleResult result = core::SettleResult::kNotDue;
  // The first lambda picks the step to stop at. The second runs the settlement with the pausing
  // hooks, storing its outcome in `result`.
  tarrivo::testing::PausedSettlement running(
      [](std::string_view step, int) { return step == "write month scratch"; },
      [&](const core::SettleHooks* hooks) {
        result = core::SettleAccount(core::FeeDirectory(), {kAccount}, 0, true, hooks).result;
      });
  // Waits until the settlement has actually reached the paused step, so the form below really
  // starts during it.
  ASSERT_TRUE(running.waitStopped());
  {
    TMainForm form(false);
    EXPECT_FALSE(form.FirstRun);
    waitFor([&] { return !form.meter()->RecordThreadsActive(); });
  }
  running.finish();

  EXPECT_EQ(result, core::SettleResult::kSettled);
  std::vector<core::TFeeRecord> month, stillOpen;
  for (const auto& s : core::ReadFeeFile(env.path("Fee/fee202402.fic"))) month.push_back(s.record);
  for (const auto& s : core::ReadFeeFile(env.path("Fee/ThisMon.fic"))) stillOpen.push_back(s.record);
  EXPECT_EQ(month, settled);
  EXPECT_EQ(stillOpen, std::vector<core::TFeeRecord>{open});
  // Neither the scratch file nor the journal of the settlement may remain once it has finished.
  EXPECT_FALSE(env.exists("Fee/~temp.~dm"));
  EXPECT_FALSE(env.exists("Fee/~settle.~jn"));
}

// With OfflineExit on, closing hangs up the live connection. The finished record is written before
// FormClose returns, so nothing is left waiting for the connection's end.
TEST_F(MainFormTest, ExitWithOfflineExitHangsUpAndWritesTheRecordFirst) {
  root().setBoolean("OfflineExit", true);
  const platform::HRASCONN h = ras.addConnection("Sim");
  TMainForm form(false);
  // Three ticks let the meter see the connection, which sets WasPresent; without that there would
  // be no call to close.
  for (int i = 0; i < 3; ++i) {
    clock.advanceSeconds(1);
    form.meter()->Tick();
  }
  ASSERT_TRUE(form.meter()->Connection().WasPresent);
  EXPECT_TRUE(form.FormClose());
  EXPECT_FALSE(ras.isLive(h));
  EXPECT_FALSE(form.meter()->Record().WaitingForConnectionEnd);
  EXPECT_EQ(core::FeeRecordCount(env.path("Fee/ThisMon.fic")), 1u);
}

// With a live connection and sharing on, the monitor acts as a LAN server on the fixture's port. A
// connected client gets an "onnet" line while the call is up and an "offnet" line after it drops,
// and the display counts one client.
TEST_F(MainFormTest, LanServerTellsItsClientsTheConnectionEverySecond) {
  const platform::HRASCONN h = ras.addConnection("Sim");
  root().setBoolean("LanShare", true);  // the user shares the line
  TMainForm form(false);
  ASSERT_NE(form.lanWindow(), nullptr);
  EXPECT_FALSE(form.lanWindow()->IsClient());  // this machine can dial: a server
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, lanPort);
  ASSERT_TRUE(client.waitForConnected(3000));
  ASSERT_TRUE(waitFor([&] { return form.lanWindow()->ConnectionCount() == 1; }));
  QByteArray received;
  // Each tick sends the state; pump gives the socket time to carry it before reading.
  for (int i = 0; i < 3; ++i) {
    clock.advanceSeconds(1);
    form.meter()->Tick();
    pump(30);
    received += client.readAll();
  }
  EXPECT_NE(received.indexOf("onnet|10.0.0.2"), -1) << received.toStdString();
  EXPECT_EQ(form.meter()->Display().Texts.LanStatusText, "客户机在线数:1");
  ras.dropConnection(h);
  clock.advanceSeconds(1);
  form.meter()->Tick();
  pump(30);
  received = client.readAll();
  EXPECT_NE(received.indexOf("offnet|"), -1) << received.toStdString();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// NoSrvCli suppresses the LAN window entirely, so nothing listens on the port and the connect
// attempt fails.
TEST_F(MainFormTest, NoSrvCliOpensNoLanWindow) {
  root().setBoolean("NoSrvCli", true);
  TMainForm form(false);
  EXPECT_EQ(form.lanWindow(), nullptr);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, lanPort);
  EXPECT_FALSE(client.waitForConnected(500));
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

// A stored news item plus the posted arrival message opens the shared popup with the item's text.
// The popup is closed before the form goes.
TEST_F(MainFormTest, ArrivedNewsIsShownInThePopup) {
  TMainForm form(false);
  ASSERT_TRUE(StoreNewsItem(SplitNewsLine("K1-Hello from the maker|||x")));
  kit::PostMessageA(kit::kClassMainForm, WM_NEWSARRIVED, 0, 0);
  ASSERT_TRUE(waitFor([] { return kit::MessagePopup() != nullptr; }));
  EXPECT_NE(kit::MessagePopup()->lblWarn->text().indexOf(QStringLiteral("Hello from the maker")), -1);
  kit::CloseMessagePopup();
  waitFor([&] { return !form.meter()->RecordThreadsActive(); });
}

TEST_F(MainFormTest, VersionNumberFromTheVersionText) {
  EXPECT_DOUBLE_EQ(VersionNumberFromText("1.2.3.4"), 1.234);
  EXPECT_DOUBLE_EQ(VersionNumberFromText("2.1.0.5"), 2.105);
  EXPECT_DOUBLE_EQ(VersionNumberFromText("0.0.0.0"), 0.0);
}

}  // namespace
}  // namespace tarrivo::monitor::testing
