/*
 * Gives each metering test a MeterCore built over a RecordingHost, with the clock fixed at one
 * moment through platform::setClock and one phone-book entry named Sim in the dial-up double.
 * SetUp writes and loads the language files and creates the Fee folder before building the meter,
 * so makeMeter can run again after a test changes stored settings. tick moves the clock one second
 * before each MeterCore::Tick and drains the Qt event queue after it, so queued notifications land
 * in the same tick. settle waits for the record-writing threads, and only then does records read
 * the month's fee file.
 */
#pragma once
// Shared set-up of the metering tests: a fake clock, the in-process dial-up
// double with one entry, a language file with the labels the tick uses, and
// a MeterCore whose window is a recorder.

#include <QCoreApplication>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/accounts/account.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "monitor/meter/meter.h"
#include "platform/clock.h"
#include "platform/ras_fake.h"
#include "tests/monitor/event_wait.h"

namespace tarrivo::monitor::testing {

// Records what the core asked of its window.
class RecordingHost : public MeterHost {
 public:
  std::vector<std::string> popups;
  std::vector<int> sounds;
  int newsStarts = 0;
  int hangups = 0;
  // AskYesNo returns this for every question and it starts false, so any confirmation the core
  // asks for is declined unless a test sets it.
  bool answerYes = false;
  std::vector<std::string> questions;
  int closeRequests = 0;

  bool ShowPopupMessage(const std::string& text) override {
    popups.push_back(text);
    return true;
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "\n" + text);
    return answerYes;
  }
  void Play(int event) override { sounds.push_back(event); }
  void StartNewsThread() override { ++newsStarts; }
  void sbnhangupClick() override { ++hangups; }
  void CloseMainWindow() override { ++closeRequests; }
  // Counts every Play call with this event; repeated plays each count once.
  int soundCount(int event) const {
    int n = 0;
    for (int s : sounds) n += s == event;
    return n;
  }
};

// LoadAccount selects this key; tests compare it with the metered key and with the accountName of
// written records.
inline constexpr const char* kAccount = "alice[16300]";

class MeterTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // Done before makeMeter, so the meter is built with this clock already installed.
    platform::setClock(&clock);
    ras.addEntry({"Sim", "16300", "alice", "pw"});
    env.writeFile("setting/language.ini", "[Now]\nlangset=Test\n");
    env.writeFile("setting/Test.ln",
                  "[Tips_Message]\n32=Idle:\n33=s\n34=U\n35=D\n36=Reminder\n37=Phone \n38=Online \n48=Sent\n49=Recv\n"
                  "50=Tick error\n97=Record file damaged\n136=Unsaved\n137=a\n138=b\n139=From \n140= to \n"
                  "152=Recover?\n");
    // The set-up stops here if the language does not load, because every label the tests expect
    // comes from the file written above.
    ASSERT_TRUE(lang.LoadCurrent("Chinese"));
    std::filesystem::create_directories(env.path("Fee"));
    makeMeter();
  }

  void makeMeter() {
    // Replaces any earlier meter, which is why tests that store settings call makeMeter again to
    // have them read.
    meter = std::make_unique<MeterCore>(&host, &lang);
    meter->EditAccounts().ListPhoneBookAccounts();
    meter->EditAccounts().SelectConnection("Sim");
    meter->EditDisplay().Options.chinese = true;
    meter->LoadAccount(kAccount);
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
    runUntilRecordsWritten(*meter);
    QCoreApplication::processEvents();
    // ASSERT inside a void helper returns from settle only; the test goes on unless it checks
    // HasFatalFailure.
    ASSERT_FALSE(meter->RecordThreadsActive()) << "record threads did not finish";
  }

  // Reads the whole current-month file on each call, so a test sees every record written so far.
  std::vector<core::StoredFeeRecord> records() const { return core::ReadFeeFile(env.path("Fee/ThisMon.fic")); }

  double now() const { return clock.now(); }

  // Every test starts at 10:00:00 on this day unless it sets the clock itself.
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 10, 0, 0)};
  platform::FakeRas ras;
  RecordingHost host;
  core::TLanguage lang;
  std::unique_ptr<MeterCore> meter;
};

}  // namespace tarrivo::monitor::testing
