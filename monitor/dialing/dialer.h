#pragma once
// TDialer: the monitor's dial and hang-up commands. It dials the selected
// connection (a phone-book entry through RAS with a notifier, an EnterNet
// profile by starting EnterNet, or, as a LAN client, through the dial
// server), checks the account's plan and the system clock first, redials
// after an unwanted disconnect, and dials and hangs up on the weekly
// schedule. It works on the metering core's state through DialMeter; its
// notices and window effects go through the core's host (MeterHost), whose dialing
// hooks (sbnconnectClick, sbnhangupClick, RedialStep, ScheduleCheck) the
// main window answers by calling this class.
//
// Dial notifications arrive on a thread of the dial-up service; they are
// carried to the GUI thread and handled there in order: first the failure
// table below, then the core's WM_RASDIALEVENT handler.

#include <cstdint>
#include <memory>
#include <string>

#include "core/text/language.h"
#include "monitor/dialing/dialview.h"
#include "monitor/dialing/schedule.h"
#include "monitor/meter/dialmeter.h"
#include "monitor/meter/meterhost.h"
#include "platform/ras.h"

namespace tarrivo::monitor {

// Texts the dial command uses verbatim.
namespace dialtext {
inline constexpr const char* kDialing = "Dialing...";
inline constexpr const char* kAuthNotify = "Remote AuthNotify!";
inline constexpr const char* kClockCaption = "Warning";
}  // namespace dialtext

// SW_SHOWNOACTIVATE, how EnterNet is started.
inline constexpr int kShowNoActivate = 4;

class TDialer {
 public:
  // `lan` may be null (no LAN window). None is owned.
  TDialer(DialMeter& meter, MeterHost& host, DialView& view, const core::TLanguage& lang, DialLan* lan = nullptr);
  ~TDialer();
  TDialer(const TDialer&) = delete;
  TDialer& operator=(const TDialer&) = delete;

  void setLan(DialLan* lan) { lan_ = lan; }

  // --- Commands.
  void sbnconnectClick();
  void sbnhangupClick();
  // Selects the CBIsp item shown as (or named) `caption` - trimmed, a
  // leading "* " or "# " removed; item 0 when none matches - runs
  // CBIspChange and dials (speed dial, redial, the connection submenu).
  void DialConnection(const std::string& caption);
  // One redial step (the tick runs it while offline and a redial is pending).
  void RedialStep();
  // The weekly schedule, every tick; `now` is the date-time of the tick.
  void ScheduleCheck(bool connectionPresent, double now);
  // Milliseconds from `now` to the time of day of the next row that dials
  // (whatever its days: they are checked when it comes), -1 without one.
  long long MillisecondsToScheduledDial(double now);

  // --- Selection handlers.
  void CBIspChange();
  void CBIspDropDown();
  void cbxDialUserNameDropDown();
  void cbxDialUserNameChange();

  // --- The parts of the dial command, also used on their own.
  void DialRasEntry();
  void DialEnterNet(const std::string& connectionName);
  // The notifier's work for one notification, on the GUI thread.
  void OnDialNotification(platform::RASCONNSTATE state, platform::DWORD error);

  // The EnterNet command lines (program path quoted; the session name is
  // kept as one argument).
  static std::string EnterNetDialCommand(const std::string& baseDir, const std::string& session);
  static std::string EnterNetHangupCommand(const std::string& baseDir);

  bool DialInProgress() const { return dialing_; }

 private:
  bool isLanClient() const;
  std::string accountKeyOfConnection(const std::string& name) const;
  int accountIndexFor(const std::string& connectionName) const;
  // The plan check before dialing: false and the message when the plan
  // forbids the dial.
  bool planAllows(std::string* message) const;
  void setLanStatus(const std::string& text);
  // Today's name as the schedule writes it, and as the plan's Week key names it.
  std::string weekdayName(double date) const;
  std::string planWeekdayName(double date) const;
  void popup(const std::string& text);

  DialMeter& m_;
  MeterHost& host_;
  DialView& view_;
  const core::TLanguage& lang_;
  DialLan* lan_;
  ScheduleCache schedule_;
  bool dialing_ = false;
  // Notifications of a dial that a newer dial replaced are dropped.
  std::uint64_t dialGeneration_ = 0;
  platform::HRASCONN dialHandle_ = 0;
  // Lets queued notifications find out that the dialer is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tarrivo::monitor
