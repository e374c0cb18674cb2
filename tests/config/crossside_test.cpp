// Across both programs: what the configuration pages save, the monitor's
// loaders and checks act on - the plan's limits, barred weekdays and
// dial-time windows, the sounds, the dialing schedule and the programs run
// with a connection.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <memory>

#include "config/frmsetting.h"
#include "config/helpers/schedulepages.h"
#include "core/accounts/account.h"
#include "core/accounts/planstore.h"
#include "kit/maskedit.h"
#include "tests/monitor/dial_fixture.h"

namespace tarrivo::config {
namespace {

using monitor::testing::kDialAccount;

// Each test edits and saves through TFrmSetting, then acts through the monitor side inherited from
// DialTest on the same stored data. openToolbox builds the form with a fixed listing of two
// connections and two accounts and adds each notice text to notices_. child looks up widgets by
// object name and fails the test when one is missing; click, type and tickBox act through it.
// savePlan picks a connection in cbxUser0 before the edit, so the edit and save apply to that
// connection's plan. After a save the monitor reads the store again, through reloadPlan or a
// loader, before anything is checked.
class CrossSideTest : public monitor::testing::DialTest {
 protected:
  TFrmSetting& openToolbox() {
    connection::TAccountListing l;
    l.connectionNames = {"Other", "Sim"};
    l.accountNames = {"bob[200]", kDialAccount};
    form_ = std::make_unique<TFrmSetting>(SettingSources{{"a"}, [l] { return l; }});
    form_->notify = [this](const QString& text, const QString&) { notices_ << text; };
    return *form_;
  }
  template <typename T>
  T* child(const char* name) const {
    T* w = form_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) { child<QAbstractButton>(name)->click(); }
  void type(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
  void tickBox(const char* name, bool on) { child<QCheckBox>(name)->setChecked(on); }
  // Shows the plan of `connection` and saves it after `edit`.
  void savePlan(const char* connection, const std::function<void()>& edit) {
    child<QComboBox>("cbxUser0")->setCurrentText(connection);
    edit();
    click("btnPlanSave");
  }

  std::unique_ptr<TFrmSetting> form_;
  QStringList notices_;
};

TEST_F(CrossSideTest, SavedLimitsHangUpTheConnectionAtTheirTime) {
  openToolbox();
  savePlan("Sim", [&] {
    tickBox("chkNowTime", true);
    type("edtNowTime", "00:02");
    tickBox("chkhangup", true);
  });
  reloadPlan();
  EXPECT_TRUE(meter->Accounts().Plan.connTimeLimitOn);
  // The 00:02 typed on the page is stored as 2, and the hang-up is expected at a call time of
  // 00:02:00.
  EXPECT_EQ(meter->Accounts().Plan.connTimeLimit, 2);
  dialConnected();
  std::string hungAt;
  // At most 200 ticks; the loop stops at the first tick where neither the monitor's own handle nor
  // the RAS list holds a connection, and keeps the call time shown then.
  for (int i = 0; i < 200 && hungAt.empty(); ++i) {
    tick();
    if (meter->Dial().OwnRasHandle == 0 && ras.connectionHandles().empty())
      hungAt = meter->Display().Texts.PhoneTimeText;
  }
  EXPECT_EQ(hungAt, "00:02:00");
  // The page's default sounds are on: the connection's own was played.
  EXPECT_NE(std::find(played.begin(), played.end(), "sound\\wljt.wav"), played.end());
}

TEST_F(CrossSideTest, ABarredWeekdayRefusesTheDialInEitherLanguage) {
  for (const char* language : {"Chinese", "English"}) {
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + language + "\n");
    ASSERT_TRUE(lang.LoadCurrent("Chinese"));
    std::vector<std::string> weekdays;
    // The weekday names come from the loaded language, so the plan's list matches in both
    // languages.
    for (int d = 1; d <= 7; ++d) weekdays.push_back(lang.TipsMain(d));
    meter->EditAccounts().SetWeekdayNames(std::move(weekdays));
    openToolbox();
    // The clock's day is a Saturday, the last item of the list.
    savePlan("Sim", [&] {
      child<QListWidget>("chlNetday")->item(6)->setCheckState(Qt::Unchecked);
      tickBox("chkhangup", true);
    });
    reloadPlan();
    EXPECT_FALSE(meter->Accounts().Plan.mayDialToday) << language;
    dialer->sbnconnectClick();
    deliver();
    // On a barred day the dial click leaves no handle and no RAS connection.
    EXPECT_EQ(meter->Dial().OwnRasHandle, 0u) << language;
    EXPECT_TRUE(ras.connectionHandles().empty()) << language;
    // Allowed again, it dials.
    savePlan("Sim", [&] { child<QListWidget>("chlNetday")->item(6)->setCheckState(Qt::Checked); });
    reloadPlan();
    EXPECT_TRUE(meter->Accounts().Plan.mayDialToday) << language;
    // The form is destroyed so that the next round's openToolbox builds one that reads the new
    // language.
    form_.reset();
  }
}

TEST_F(CrossSideTest, DialTimeWindowsOpenOnlyTheirHours) {
  openToolbox();
  savePlan("Sim", [&] {
    tickBox("chkTimeLimitedPlan", true);
    type("edtTime0", "08:00");
    type("edtTime1", "09:30");
    click("btnTimeAdd");
  });
  reloadPlan();
  // The window runs from 08:00 to 09:30: 08:45 is inside, 09:30 at its end still counts, and 10:00
  // is refused.
  EXPECT_TRUE(guard->CheckTimeLimitedPlan(kDialAccount, core::EncodeTime(8, 45, 0)));
  EXPECT_TRUE(guard->CheckTimeLimitedPlan(kDialAccount, core::EncodeTime(9, 30, 0)));
  EXPECT_FALSE(guard->CheckTimeLimitedPlan(kDialAccount, core::EncodeTime(10, 0, 0)));
  // The other account shown before kept its own (empty) plan.
  EXPECT_TRUE(core::ReadTimeWindows("bob[200]").empty());
}

TEST_F(CrossSideTest, AScheduleRowWrittenHereIsDueInTheMonitor) {
  TFrmSetting& f = openToolbox();
  f.SYS_Step2("2");
  type("mestart", "10:00");
  type("mestop", "10:30");
  tickBox("chkWeek6", true);  // Saturday
  child<QComboBox>("cbxAutoDial")->setCurrentText("Sim");
  click("SpeedButton41");
  form_->close();
  form_.reset();
  // The check at 09:59:59 on the ticked Saturday dials, and the one at 10:29:59 hangs up.
  dialer->ScheduleCheck(false, core::EncodeDateTime(2024, 3, 9, 9, 59, 59));
  deliver();
  EXPECT_NE(meter->Dial().OwnRasHandle, 0u);
  EXPECT_EQ(ras.connectionHandles().size(), 1u);
  dialer->ScheduleCheck(true, core::EncodeDateTime(2024, 3, 9, 10, 29, 59));
  deliver();
  EXPECT_TRUE(ras.connectionHandles().empty());
  // Not on a Friday.
  dialer->ScheduleCheck(false, core::EncodeDateTime(2024, 3, 8, 9, 59, 59));
  deliver();
  EXPECT_TRUE(ras.connectionHandles().empty());
}

TEST_F(CrossSideTest, ProgramsWrittenHereAreTheOnesTheLoaderStarts) {
  TFrmSetting& f = openToolbox();
  f.SYS_Step2("3");
  type("edtRun", "/usr/bin/xclock");
  tickBox("chkautoclose", true);
  child<QComboBox>("cbxDialAccount")->setCurrentText("Sim");
  click("SpeedButton11");
  // A path containing '|' is refused: only the first program is stored, and one notice is raised.
  type("edtRun", "/bin/a|b");
  click("SpeedButton11");
  form_->close();
  form_.reset();
  core::TUserSetPlan plan;
  // LoadUserSetPlan reads what the form wrote on closing, with the weekday names the monitor
  // holds.
  core::LoadUserSetPlan(kDialAccount, plan, meter->Accounts().WeekdayNames);
  ASSERT_EQ(plan.programCount, 1);
  EXPECT_EQ(plan.programs[0].path, "/usr/bin/xclock");
  EXPECT_TRUE(plan.programs[0].start);
  EXPECT_TRUE(plan.programs[0].close);
  EXPECT_EQ(notices_.size(), 1);
}

}  // namespace
}  // namespace tarrivo::config
