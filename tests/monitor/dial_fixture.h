#pragma once
// Shared set-up of the dialing and plan tests: a fake clock, the in-process
// dial-up double with one entry, the shipped language files, a metering core
// whose window is a recorder that hands the dialing and plan hooks to a real
// TDialer and TPlanGuard, and an in-memory dial view.

#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/accounts/account.h"
#include "core/records/feefile.h"
#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "monitor/dialing/dialer.h"
#include "monitor/dialing/dialview.h"
#include "monitor/meter/meter.h"
#include "monitor/plan/planguard.h"
#include "platform/clock.h"
#include "platform/ras_fake.h"
#include "tests/monitor/event_wait.h"

namespace tarrivo::monitor::testing {

inline constexpr const char* kDialAccount = "alice[16300]";

// The main window as the core and the dialer see it: records what is shown
// and passes the dialing and plan hooks on.
class DialHost : public MeterHost {
 public:
  TDialer* dialer = nullptr;
  TPlanGuard* guard = nullptr;
  std::vector<std::string> popups;
  std::vector<int> sounds;
  std::vector<std::pair<int, std::string>> trays;  // image, tip
  int hangups = 0;
  int dials = 0;

  bool ShowPopupMessage(const std::string& text) override {
    popups.push_back(text);
    return true;
  }
  void ModifyTray(const std::string& tip, bool, int image) override { trays.emplace_back(image, tip); }
  void Play(int event) override {
    sounds.push_back(event);
    if (guard) guard->Play(event);
  }
  bool CheckTimeLimitedPlan(const std::string& key, double t) override {
    return guard ? guard->CheckTimeLimitedPlan(key, t) : true;
  }
  void TickPlanChecks() override {
    if (guard) guard->TickPlanChecks();
  }
  void TickPlanLimits() override {
    if (guard) guard->TickPlanLimits();
  }
  void sbnconnectClick() override {
    ++dials;
    if (dialer) dialer->sbnconnectClick();
  }
  void sbnhangupClick() override {
    ++hangups;
    if (dialer) dialer->sbnhangupClick();
  }
  void ScheduleCheck(bool present, double now) override {
    if (dialer) dialer->ScheduleCheck(present, now);
  }
  void RedialStep() override {
    if (dialer) dialer->RedialStep();
  }
  void ConnectionOver() override {
    if (guard) guard->ConnectionOver();
  }
  int soundCount(int event) const {
    int n = 0;
    for (int s : sounds) n += s == event;
    return n;
  }
  int popupCount(const std::string& text) const {
    int n = 0;
    for (const auto& p : popups) n += p == text;
    return n;
  }
};

// The window's controls in memory.
class FakeDialView : public DialView {
 public:
  std::vector<std::pair<std::string, std::string>> items;  // shown text, connection name
  int index = 0;
  std::string user, password;
  std::vector<std::string> userList;
  bool checkDialTime = false;
  bool answerOk = true;
  std::vector<std::pair<std::string, std::string>> confirms;  // caption, text
  std::string dialLog, caption;
  int dialLogSets = 0;  // one per dial that got past the first checks
  int hintHides = 0;

  int IspCount() const override { return static_cast<int>(items.size()); }
  std::string IspText(int i) const override { return valid(i) ? items[static_cast<std::size_t>(i)].first : ""; }
  std::string IspName(int i) const override { return valid(i) ? items[static_cast<std::size_t>(i)].second : ""; }
  int IspIndex() const override { return index; }
  void SetIspIndex(int i) override { index = i; }
  std::string ConnectionName() const override { return core::Trim(IspName(index)); }
  std::string DialUserName() const override { return user; }
  void SetDialUserName(const std::string& n) override { user = n; }
  void SetDialUserList(const std::vector<std::string>& n) override { userList = n; }
  std::string Password() const override { return password; }
  void SetPassword(const std::string& p) override { password = p; }
  bool CheckDialTime() const override { return checkDialTime; }
  bool ConfirmOkCancel(const std::string& c, const std::string& t) override {
    confirms.emplace_back(c, t);
    return answerOk;
  }
  void SetDialLog(const std::string& t) override {
    dialLog = t;
    ++dialLogSets;
  }
  void SetCaption(const std::string& t) override { caption = t; }
  void HideMiniBarHint() override { ++hintHides; }

 private:
  bool valid(int i) const { return i >= 0 && i < IspCount(); }
};

class DialTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    platform::setClock(&clock);
    ras.addEntry({"Sim", "16300", "alice", "pw"});
    env.copyProgramData();  // the shipped language files
    ASSERT_TRUE(lang.LoadCurrent("Chinese"));
    meter = std::make_unique<MeterCore>(&host, &lang);
    meter->EditAccounts().ListPhoneBookAccounts();
    meter->EditDisplay().Options.chinese = true;
    for (const std::string& n : meter->Accounts().ConnectionNames) view.items.emplace_back(n, n);
    dialer = std::make_unique<TDialer>(*meter, host, view, lang);
    guard = std::make_unique<TPlanGuard>(*meter, host, lang);
    guard->hooks.setCaption = [this](const std::string& t) { view.SetCaption(t); };
    guard->hooks.startKeepAlive = [this](const std::string& url) { keepAlive.push_back(url); };
    guard->hooks.playFile = [this](const std::string& f) { played.push_back(f); };
    host.dialer = dialer.get();
    host.guard = guard.get();
    dialer->CBIspChange();
  }

  void TearDown() override {
    settle();
    dialer.reset();
    guard.reset();
    meter.reset();
    platform::setClock(nullptr);
  }

  // Plan values of the account (key "plan").
  void planBool(const char* name, bool value) {
    core::RegKey::root(std::string(kDialAccount) + "\\plan", true).setBoolean(name, value);
  }
  void planText(const char* name, const std::string& value) {
    core::RegKey::root(std::string(kDialAccount) + "\\plan", true).setText(name, value);
  }
  void reloadPlan() { meter->LoadAccount(kDialAccount); }

  // Runs what the "RAS thread" has to say, then the queued GUI work.
  void deliver() {
    ras.deliverNotifications();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // One timer tick, one second later.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.advanceSeconds(1);
      meter->Tick();
      QCoreApplication::processEvents();
    }
  }

  // Runs queued work until the record threads are done.
  void settle() {
    if (!meter) return;
    runUntilRecordsWritten(*meter);
    QCoreApplication::processEvents();
    ASSERT_FALSE(meter->RecordThreadsActive()) << "record threads did not finish";
  }

  // An own dial that connects at once.
  void dialConnected() {
    dialer->sbnconnectClick();
    deliver();
    ASSERT_NE(meter->Dial().OwnRasHandle, 0u);
    ASSERT_TRUE(meter->Connection().NetConnected);
  }

  std::vector<core::StoredFeeRecord> records() const { return core::ReadFeeFile(env.path("Fee/ThisMon.fic")); }

  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};  // a Saturday
  platform::FakeRas ras;
  DialHost host;
  FakeDialView view;
  core::TLanguage lang;
  std::unique_ptr<MeterCore> meter;
  std::unique_ptr<TDialer> dialer;
  std::unique_ptr<TPlanGuard> guard;
  std::vector<std::string> keepAlive;
  std::vector<std::string> played;
};

}  // namespace tarrivo::monitor::testing
