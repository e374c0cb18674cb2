// The clock strip driven tick by tick (the test is its timer) against a
// Daytime server on loopback.

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "clock/worldtimer.h"
#include "fixtures/daytime_server.h"
#include "fixtures/opener_recorder.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "netclient/daytime.h"
#include "platform/services.h"

namespace tarrivo::clock {
namespace {

using tarrivo::testing::DaytimeTestServer;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::waitForEvents;

// The clock's pure helpers are tested first, then its window. ParseDaytimeReply reads seconds
// since midnight from a reply, ShownTimeOfReply adds an offset and folds the sum into one day,
// SplitHostPort splits the server setting into host and port, and ReadTimerSettings builds
// TimerSettings from setting/timer.ini. TfrmWorldTimer takes those settings. Each TimerTick call
// either starts a query, adds a second to a known time, or only raises the counter while a query
// runs. queryNow waits for queryFinished so that the answer is in before the checks. Tests that
// change TZ or TARRIVO_ACP put them back at the end.
TEST(DaytimeReply, Readings) {
  struct Case {
    const char* reply;
    int expected;  // seconds since midnight, -1: no time
  };
  // Both reply layouts are covered: the ctime form, whose time follows the weekday, month and day,
  // and the NIST form, whose time follows a date field.
  const Case cases[] = {
      {"Tue May 20 03:15:00 2003", 3 * 3600 + 15 * 60},
      {"Tue May 20 03:15:00 2003\r\n", 3 * 3600 + 15 * 60},
      {"Sun Dec 13 23:59:59 2026", 86399},
      // The layout of the usual public servers; the fixed place holds no time.
      {"\n60000 23-02-25 12:34:56 00 0 0 791.2 UTC(NIST) * \n", 12 * 3600 + 34 * 60 + 56},
      {"60000 23-02-25 12:34:56 00 0 0 791.2 UTC(NIST) *", 12 * 3600 + 34 * 60 + 56},
      // Shorter than 19 characters: no time, even when one is in it.
      {"03:15:00", -1},
      {"Tue May 20 03:15:0", -1},
      {"", -1},
      // No valid time anywhere.
      {"Tue May 20 25:15:00 2003", -1},
      {"Tue May 20 03:61:00 2003", -1},
      {"Tue May 20 0x:15:00 2003 and more text", -1},
      {"this is not a time server at all", -1},
      // A time inside a longer run of digits does not count.
      {"serial 123:45:678 no time here", -1},
  };
  for (const auto& c : cases) {
    const auto t = ParseDaytimeReply(c.reply);
    // value_or(-1) turns the empty optional into the table's -1, so one comparison covers both
    // outcomes; 03:15:00 gives 3*3600+15*60 = 11700.
    EXPECT_EQ(t.value_or(-1), c.expected) << '"' << c.reply << '"';
  }
}

TEST(DaytimeReply, OffsetsTakenModuloOneDay) {
  struct Case {
    long long offset;
    const char* shown;
  };
  // Worked: 11700 + 43200 = 54900, which is 15:15:00; 11700 - 28800 = -17100, plus 86400 is 69300,
  // which is 19:15:00; ten days plus one second folds to 11701, which is 03:15:01.
  const Case cases[] = {
      {43200, "15:15:00"},
      {0, "03:15:00"},
      {-8 * 3600, "19:15:00"},  // negative offset beyond the received time
      {-3 * 3600 - 15 * 60, "00:00:00"},
      {20 * 3600 + 45 * 60, "00:00:00"},
      {10LL * 86400 + 1, "03:15:01"},
      {-10LL * 86400 - 1, "03:14:59"},
      {2147483647LL * 3600, nullptr},  // any product of two 32-bit settings
  };
  for (const auto& c : cases) {
    const auto t = ShownTimeOfReply("Tue May 20 03:15:00 2003", c.offset);
    // Every offset must give a time, the largest one included; the last case checks only that the
    // result lies within one day.
    ASSERT_TRUE(t) << c.offset;
    EXPECT_GE(*t, 0);
    EXPECT_LT(*t, kSecondsPerDay);
    // A null shown text skips the format check and leaves only the range checks above.
    if (c.shown) {
      EXPECT_EQ(FormatTimeOfDay(*t).toStdString(), c.shown) << c.offset;
    }
  }
}

TEST(DaytimeReply, ServerAddresses) {
  struct Case {
    const char* text;
    const char* host;  // null: refused
    int port;
  };
  // Without a port the Daytime port 13 is used; an IPv6 host needs brackets to carry a port, while
  // a bare ::1 is taken whole as the host.
  const Case cases[] = {
      {"129.6.15.28", "129.6.15.28", 13},
      {"127.0.0.1:1313", "127.0.0.1", 1313},
      {" time.example.org:13 ", "time.example.org", 13},
      {"[::1]:1300", "::1", 1300},
      {"::1", "::1", 13},
      {"127.0.0.1:", nullptr, 0},
      {"127.0.0.1:0", nullptr, 0},
      {"127.0.0.1:70000", nullptr, 0},
      {"127.0.0.1:x", nullptr, 0},
      {":13", nullptr, 0},
      {"", nullptr, 0},
      {"[::1", nullptr, 0},
  };
  for (const auto& c : cases) {
    QString host;
    quint16 port = 0;
    const bool ok = SplitHostPort(QString::fromUtf8(c.text), &host, &port);
    // Success must match whether the table gives a host; host and port are compared only on
    // success.
    EXPECT_EQ(ok, c.host != nullptr) << c.text;
    if (ok && c.host) {
      EXPECT_EQ(host.toStdString(), c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

class TimerSettingsTest : public TarrivoTest {};

// Without timezone and timesecond the offset is this machine's own from
// UTC (time servers answer in UTC); a value given keeps its meaning.
TEST_F(TimerSettingsTest, DefaultOffsetIsTheMachinesOwn) {
  struct Case {
    const char* tz;
    const char* file;  // "" for none
    long long offset;
    bool machine;
  };
  // CST-8 is UTC+8 and EST5 is UTC-5 under POSIX TZ rules, so the machine offsets are 28800 and
  // -18000 s; timesecond=60 with the default timezone 12 gives 720 s, and a file with only a url
  // still uses the machine's offset.
  const Case cases[] = {
      {"CST-8", "", 8 * 3600, true},
      {"EST5", "", -5 * 3600, true},
      {"UTC0", "", 0, true},
      {"CST-8", "[timer]\nurl=127.0.0.1\n", 8 * 3600, true},
      {"CST-8", "[timer]\ntimezone=2\n", 2 * 3600, false},
      {"CST-8", "[timer]\ntimesecond=60\n", 12 * 60, false},
      {"EST5", "[timer]\ntimezone=0\n", 0, false},
  };
  // The old value is copied into a string before any setenv, because the pointer getenv returned
  // may not stay valid after TZ changes.
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    // Removing the file between cases keeps one case's settings from reaching the next; only a
    // non-empty text is written back.
    std::remove(env.path("setting/timer.ini").c_str());
    if (*c.file) env.writeFile("setting\\timer.ini", c.file);
    const TimerSettings s = ReadTimerSettings();
    EXPECT_EQ(s.offsetSeconds(), c.offset) << c.tz << " " << c.file;
    EXPECT_EQ(s.machineOffset, c.machine) << c.file;
  }
  // TZ gets its old value back, or is removed if it had none, so later tests see the original
  // zone.
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
}

TEST_F(TimerSettingsTest, DefaultsAndStoredValues) {
  // With no file, the defaults are timezone 12, timesecond 3600, the default server and the
  // machine's own offset.
  TimerSettings s = ReadTimerSettings();
  EXPECT_EQ(s.timezone, 12);
  EXPECT_EQ(s.timesecond, 3600);
  EXPECT_TRUE(s.machineOffset);
  EXPECT_EQ(s.url, std::string(kDefaultServer));

  // The mixed case in path, section and keys and the CRLF line ends must still be read; -8 * 1800
  // gives -14400.
  env.writeFile("Setting\\Timer.ini", "[Timer]\r\nTimeZone=-8\r\ntimesecond=1800\r\nURL=127.0.0.1:1313\r\n");
  s = ReadTimerSettings();
  EXPECT_EQ(s.timezone, -8);
  EXPECT_EQ(s.offsetSeconds(), -14400);
  EXPECT_EQ(s.url, "127.0.0.1:1313");

  // A timezone that is not a number falls back to 12, and an empty url falls back to
  // kDefaultServer.
  env.writeFile("Setting\\Timer.ini", "[timer]\ntimezone=abc\nurl=\n");
  s = ReadTimerSettings();
  EXPECT_EQ(s.timezone, 12);
  EXPECT_EQ(s.url, std::string(kDefaultServer));
}

// --- The strip, driven by the test.

class WorldTimerTest : public TarrivoTest {
 protected:
  void SetUp() override {
    env.copyProgramData();  // the shipped language files (Chinese chosen)
  }
  TimerSettings settingsFor(const DaytimeTestServer& server, int timezone = 12, int timesecond = 3600) {
    TimerSettings s;
    s.timezone = timezone;
    s.timesecond = timesecond;
    // With machineOffset false the offset is timezone times timesecond, 12 * 3600 = 43200 s by
    // default, so 03:15:00 shows as 15:15:00.
    s.machineOffset = false;
    s.url = server.address();
    return s;
  }
  // One tick that queries, then the answer.
  static void queryNow(TfrmWorldTimer& form) {
    // The spy is attached before the tick, so an answer that comes back quickly is still counted.
    QSignalSpy finished(&form, &TfrmWorldTimer::queryFinished);
    form.TimerTick();
    // Callers use this only where the tick is due to query; a tick that merely counts fails here.
    ASSERT_TRUE(form.QueryRunning());
    ASSERT_TRUE(waitForEvents([&] { return finished.count() > 0; }));
    ASSERT_FALSE(form.QueryRunning());
  }
};

// Help: the strip's right-click menu (and F1) opens the user guide.
TEST_F(WorldTimerTest, HelpInTheMenuOpensTheUserGuide) {
  const tarrivo::testing::OpenerRecorder opener(env);
  TfrmWorldTimer form(ReadTimerSettings(), false);
  // With ActionsContextMenu the form's own actions make up the right-click menu, so actHelp being
  // among actions() is what puts Help in it.
  EXPECT_EQ(form.contextMenuPolicy(), Qt::ActionsContextMenu);
  ASSERT_TRUE(form.actions().contains(form.actHelp));
  EXPECT_EQ(form.actHelp->text(), QStringLiteral("帮助"));
  EXPECT_EQ(form.actHelp->shortcut(), QKeySequence(Qt::Key_F1));
  form.actHelp->trigger();
  // The recorder logs what the form asks the desktop to open; the Chinese guide is expected
  // because the copied language is Chinese.
  EXPECT_TRUE(opener.waitFor(env.path("help/guide.zh.html"))) << opener.log();
}

TEST_F(WorldTimerTest, DefaultsShowTheServersTimeInThisMachinesZoneAndCountOn) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003\r\n");
  env.writeFile("setting\\timer.ini", "[timer]\nurl=" + server.address() + "\n");
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  // TZ is set before ReadTimerSettings, because the machine's offset comes in with the settings;
  // XYZ-12 gives +43200 s, so 03:15:00 shows as 15:15:00.
  setenv("TZ", "XYZ-12", 1);  // twelve hours east of UTC
  struct RestoreTz {
    const char* old;
    std::string value;
    // The destructor puts TZ back even when an ASSERT ends the test early.
    ~RestoreTz() { old ? setenv("TZ", value.c_str(), 1) : unsetenv("TZ"); }
  } restore{oldTz, saved};
  TfrmWorldTimer form(ReadTimerSettings(), false);
  EXPECT_EQ(form.LabelText().toStdString(), "--:--:--");
  EXPECT_EQ(form.LabelColor(), TfrmWorldTimer::kUnknownColor);
  // The counter is 60 before any query and 0 right after one; ticks raise it from there.
  EXPECT_EQ(form.Counter(), 60);

  queryNow(form);  // the first tick queries at once
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(form.LabelText().toStdString(), "15:15:00");
  EXPECT_EQ(form.LabelColor(), TfrmWorldTimer::kKnownColor);
  EXPECT_EQ(form.Counter(), 0);
  form.TimerTick();
  // A tick on a known time adds one second without asking the server.
  EXPECT_EQ(form.LabelText().toStdString(), "15:15:01");
}

TEST_F(WorldTimerTest, MidnightPlusOneTickIsZero) {
  // 11:59:59 plus 12 hours is 23:59:59, and the next tick wraps to 0 rather than reaching 86400.
  DaytimeTestServer server("Sun Dec 13 11:59:59 2026");
  TfrmWorldTimer form(settingsFor(server), false);
  queryNow(form);
  EXPECT_EQ(form.LabelText().toStdString(), "23:59:59");
  form.TimerTick();
  EXPECT_EQ(form.LabelText().toStdString(), "00:00:00");
  EXPECT_EQ(form.ShownTime(), 0);
}

TEST_F(WorldTimerTest, RepliesWithoutATimeLeaveItUnknown) {
  struct Case {
    const char* reply;
    int timezone;
    const char* shown;
  };
  // Timezone 0 shows the reply's own time; -8 takes 03:15:00 back eight hours, wrapping to
  // 19:15:00.
  const Case cases[] = {
      {"03:15:00 2003", 12, "--:--:--"},  // shorter than 19 characters
      {"no time in this reply at all", 12, "--:--:--"},
      {"\n60000 23-02-25 12:34:56 00 0 0 791.2 UTC(NIST) * \n", 0, "12:34:56"},
      {"Tue May 20 03:15:00 2003", -8, "19:15:00"},
  };
  for (const auto& c : cases) {
    DaytimeTestServer server(c.reply);
    TfrmWorldTimer form(settingsFor(server, c.timezone), false);
    queryNow(form);
    EXPECT_EQ(form.LabelText().toStdString(), c.shown) << c.reply;
    EXPECT_EQ(form.LabelColor(),
              std::string(c.shown) == "--:--:--" ? TfrmWorldTimer::kUnknownColor : TfrmWorldTimer::kKnownColor);
  }
}

TEST_F(WorldTimerTest, AReplyWithoutTimeMakesAKnownTimeUnknownAgain) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003");
  TfrmWorldTimer form(settingsFor(server), false);
  queryNow(form);
  ASSERT_TRUE(form.ShownTime());
  server.setReply("busy");
  // kKnownInterval + 1 ticks that only count, so the following tick is the one that queries.
  for (int i = 0; i <= TfrmWorldTimer::kKnownInterval; ++i) form.TimerTick();
  queryNow(form);  // tick 182 after the last query
  // A reply without a time drops the known time instead of keeping the old one.
  EXPECT_FALSE(form.ShownTime());
  EXPECT_EQ(form.LabelText().toStdString(), "--:--:--");
  EXPECT_EQ(form.LabelColor(), TfrmWorldTimer::kUnknownColor);
}

TEST_F(WorldTimerTest, QueriesFollowTheIntervalOfTheState) {
  DaytimeTestServer server("short");
  TfrmWorldTimer form(settingsFor(server), false);
  queryNow(form);
  ASSERT_FALSE(form.ShownTime());
  // Unknown: the next query after 11 more ticks.
  for (int i = 0; i < 11; ++i) form.TimerTick();
  // After 11 counting ticks in the unknown state no query has started; queryNow then makes the
  // twelfth tick query.
  EXPECT_FALSE(form.QueryRunning());
  EXPECT_EQ(server.connections(), 1);
  server.setReply("Tue May 20 03:15:00 2003");
  queryNow(form);
  EXPECT_EQ(server.connections(), 2);
  // Known: 181 ticks count on, the 182nd queries.
  for (int i = 0; i < 181; ++i) form.TimerTick();
  EXPECT_FALSE(form.QueryRunning());
  // 54900 s shown after the answer, plus the 181 seconds those ticks added.
  EXPECT_EQ(form.LabelText(), FormatTimeOfDay(15 * 3600 + 15 * 60 + 181));
  queryNow(form);
  EXPECT_EQ(server.connections(), 3);
}

TEST_F(WorldTimerTest, TicksDuringAQueryOnlyCount) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003");
  TfrmWorldTimer form(settingsFor(server), false);
  form.TimerTick();
  ASSERT_TRUE(form.QueryRunning());
  // The tick that started the query set the counter to 0; these two raise it to 2 without starting
  // a second query or changing the label.
  form.TimerTick();
  form.TimerTick();
  EXPECT_EQ(form.Counter(), 2);
  EXPECT_EQ(form.LabelText().toStdString(), "--:--:--");
  ASSERT_TRUE(waitForEvents([&] { return !form.QueryRunning(); }));
  // The answer that arrives after the extra ticks shows the received time as it is, not advanced
  // by those ticks.
  EXPECT_EQ(form.LabelText().toStdString(), "15:15:00");
}

TEST_F(WorldTimerTest, AFailedConnectionKeepsTheTimeAndShowsDots) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003");
  TimerSettings s = settingsFor(server);
  TfrmWorldTimer form(s, false);
  queryNow(form);
  ASSERT_EQ(form.ShownTime(), 15 * 3600 + 15 * 60);

  TimerSettings dead = s;
  dead.url = "127.0.0.1:" + std::to_string(tarrivo::testing::UnusedLoopbackPort());
  TfrmWorldTimer other(dead, false);
  queryNow(other);
  // A refused connection shows dots for one tick and leaves no time; the next tick shows the
  // unknown text.
  EXPECT_EQ(other.LabelText().toStdString(), "....");
  EXPECT_FALSE(other.ShownTime());
  other.TimerTick();
  EXPECT_EQ(other.LabelText().toStdString(), "--:--:--");

  // Addresses SplitHostPort refuses end the same way as a refused connection, and queryFinished
  // still arrives through queryNow.
  for (const char* bad : {"127.0.0.1:0", "", "[::1"}) {
    TimerSettings invalid = s;
    invalid.url = bad;
    TfrmWorldTimer form2(invalid, false);
    queryNow(form2);
    EXPECT_EQ(form2.LabelText().toStdString(), "....") << bad;
  }
}

TEST_F(WorldTimerTest, TheStripSitsAboveTheLowerRightCorner) {
  DaytimeTestServer server("x");
  TfrmWorldTimer form(settingsFor(server), false);
  EXPECT_EQ(form.height(), 15);
  // Room for eight digits at least, and for the longest time of the format.
  EXPECT_GE(form.width(), 8 * form.fontMetrics().horizontalAdvance(QLatin1Char('8')));
  // Wider than the label text of 23:58:58 in the current time format.
  EXPECT_GT(form.width(), form.fontMetrics().horizontalAdvance(form.TimeText(23 * 3600 + 58 * 60 + 58)));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  // The window type is compared after masking, because the hint flags checked above are kept in
  // the same value.
  EXPECT_EQ((form.windowFlags() & Qt::WindowType_Mask), Qt::Tool);
  // An opacity of 150 out of 255, about 0.59.
  EXPECT_NEAR(form.windowOpacity(), 150 / 255.0, 0.01);
  EXPECT_EQ(form.windowTitle().toStdString(), "时间校正 - Tarrivo 计时计费管理");
}

// The hint says what the strip shows, from which server, that the computer's
// clock stays as it is and where the settings are; and when the server
// does not answer.
TEST_F(WorldTimerTest, TheHintExplainsTheStripAndAServerWithoutReply) {
  struct Case {
    const char* language;
    const char* shows;
    const char* unchanged;
    const char* noReply;
  };
  const Case cases[] = {
      {"Chinese", "显示时间服务器", "本机的时钟不会被更改", "没有回应"},
      {"English", "Shows the time of the time server", "clock is not changed", "No reply from the time server"},
  };
  for (const auto& c : cases) {
    // The language file is written before the form is made, because the hint and labels are taken
    // from it on construction.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    TimerSettings dead;
    dead.url = "127.0.0.1:" + std::to_string(tarrivo::testing::UnusedLoopbackPort());
    TfrmWorldTimer form(dead, false);
    const std::string hint = form.toolTip().toStdString();
    EXPECT_NE(hint.find(c.shows), std::string::npos) << hint;
    EXPECT_NE(hint.find(dead.url), std::string::npos) << hint;
    EXPECT_NE(hint.find(c.unchanged), std::string::npos) << hint;
    EXPECT_NE(hint.find(env.path("setting/timer.ini")), std::string::npos) << hint;
    // Before any query the hint has no no-reply sentence; it is added only after a failed query
    // and still names the server.
    EXPECT_EQ(hint.find(c.noReply), std::string::npos) << hint;
    queryNow(form);
    const std::string after = form.toolTip().toStdString();
    EXPECT_NE(after.find(c.noReply), std::string::npos) << after;
    EXPECT_NE(after.find(dead.url), std::string::npos) << after;
  }
}

// The time shows in the language's long time format: Chinese 24 hours,
// English (on a machine set to Chinese or to nothing) 12 hours with AM/PM.
TEST_F(WorldTimerTest, TheTimeShowsInTheLanguagesLongFormat) {
  DaytimeTestServer server("Tue May 20 03:15:00 2003");
  struct Case {
    const char* language;
    int timezone;
    const char* shown;
  };
  const Case cases[] = {
      {"Chinese", 12, "15:15:00"},
      {"English", 12, "3:15:00 PM"},
      {"English", 0, "3:15:00 AM"},
  };
  const QLocale::Language machine = QLocale::system().language();
  // The English 12-hour form is expected only on a C or Chinese system locale; elsewhere English
  // follows that locale's own format, so those cases are skipped.
  const bool englishIsUs = machine == QLocale::C || machine == QLocale::Chinese;
  for (const auto& c : cases) {
    if (std::string(c.language) == "English" && !englishIsUs) continue;  // the machine's own English form
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + c.language + "\n");
    TfrmWorldTimer form(settingsFor(server, c.timezone), false);
    queryNow(form);
    EXPECT_EQ(form.LabelText().toStdString(), c.shown) << c.language;
  }
}

TEST_F(WorldTimerTest, DraggedFromAnywhereOnTheStrip) {
  DaytimeTestServer server("x");
  TfrmWorldTimer form(settingsFor(server), false);
  form.move(100, 100);
  form.show();
  QCoreApplication::processEvents();
  const QPoint start = form.pos();
  // The strip has no caption: a press anywhere on it drags.
  QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(20, 7));
  // The move event is built by hand so that it carries the held left button.
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 37), form.mapToGlobal(QPointF(60, 37)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &move);
  QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(60, 37));
  EXPECT_EQ(form.pos(), start + QPoint(40, 30));
}

TEST_F(WorldTimerTest, Message1725ClosesTheWindow) {
  DaytimeTestServer server("x");
  TfrmWorldTimer form(settingsFor(server), false);
  form.show();
  QSignalSpy ended(&form, &TfrmWorldTimer::ended);
  // Posted by class name; the window must signal ended and hide.
  ASSERT_TRUE(kit::PostMessageA(kit::kClassWorldTimer, kit::WM_CLOSECLOCK, 0, 0));
  ASSERT_TRUE(waitForEvents([&] { return ended.count() > 0; }));
  EXPECT_FALSE(form.isVisible());
}

// Renders of the strip under both code pages, without and with a time.
TEST_F(WorldTimerTest, Renders) {
  const QString dir = QStringLiteral(CLOCK_RENDER_DIR);
  QDir().mkpath(dir);
  for (const char* cp : {"936", "1252"}) {
    // TARRIVO_ACP sets the code page the platform services report, and resetServices makes them
    // take up the new value.
    setenv("TARRIVO_ACP", cp, 1);
    platform::resetServices();
    // Code page 936 goes with Chinese and 1252 with English.
    const std::string lang = std::string(cp) == "936" ? "chinese" : "english";
    env.writeFile("setting/language.ini",
                  std::string("[Now]\nlangset=") + (lang == "chinese" ? "Chinese" : "English") + "\n");
    DaytimeTestServer server("Tue May 20 03:15:00 2003");
    TfrmWorldTimer form(settingsFor(server), false);
    form.show();
    const auto save = [&](const char* state) {
      QCoreApplication::processEvents();
      // Twice the size, so that the review can read it.
      const QImage img = form.grab().toImage().scaled(form.size() * 2);
      const QString path = dir + QStringLiteral("/clock_%1_%2.png").arg(QString::fromStdString(lang), state);
      ASSERT_TRUE(img.save(path)) << path.toStdString();
      // More than 100 bytes shows that an image with content was written.
      EXPECT_GT(QFileInfo(path).size(), 100);
    };
    save("unknown");
    queryNow(form);
    // One tick after the answer, so the known render shows 15:15:01.
    form.TimerTick();
    save("known");
    // The hint as the desktop shows it over the strip.
    QLabel hint(form.toolTip());
    hint.setObjectName(QStringLiteral("hint"));
    // The tooltip palette, fill and margin make the label look like the hint as it appears over
    // the strip.
    hint.setPalette(QToolTip::palette());
    hint.setAutoFillBackground(true);
    hint.setMargin(4);
    hint.adjustSize();
    const QString hintPath = dir + QStringLiteral("/clock_%1_hint.png").arg(QString::fromStdString(lang));
    ASSERT_TRUE(hint.grab().toImage().save(hintPath)) << hintPath.toStdString();
  }
  // The code page variable is removed and the services reset, so later tests get the usual code
  // page.
  unsetenv("TARRIVO_ACP");
  platform::resetServices();
}

}  // namespace
}  // namespace tarrivo::clock
