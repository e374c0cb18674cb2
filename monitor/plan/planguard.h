#pragma once
// TPlanGuard: the account's plan while a connection runs. It plays the
// account's sounds, checks the dial-time windows (the TimeLimited key), and
// runs the plan checks of the metering tick: the dialing ban, the keep-alive
// fetch on long idle, the idle warning and the idle hang-up, and the six
// limits (fee and time of the connection, the day and the month) with their
// action - warn, hang up, hang up after a delay, or hang up only when the
// paid charging unit is nearly used up.
//
// It works on the metering core's state through PlanMeter; notices, sounds
// and the hang-up go through the core's host (MeterHost), whose Play, CheckTimeLimitedPlan,
// TickPlanChecks and TickPlanLimits the main window answers by calling this
// class. The reminders and the idle and no-stream sounds run inside the tick
// itself.

#include <functional>
#include <string>
#include <vector>

#include "core/text/language.h"
#include "monitor/meter/meterhost.h"
#include "monitor/meter/planmeter.h"

namespace tarrivo::monitor {

// Sound events (the `Sound` key of an account).
enum PlanSound : int {
  kSoundConnected = 1,
  kSoundEnded = 2,
  kSoundAutoHangup = 3,
  kSoundNewMail = 4,
  kSoundIdle = 5,
  kSoundNoStream = 6,
  kSoundConnLimit = 7,
  kSoundDayLimit = 8,
  kSoundMonthLimit = 9,
};

// Limit scopes of OnPlanLimit.
enum PlanScope : int { kScopeConnection = 1, kScopeDay = 2, kScopeMonth = 3 };

// Seconds of the delayed hang-up.
inline constexpr int kDelayedHangupSeconds = 300;
// The paid unit is saved while more than this many seconds of it are left.
inline constexpr long long kSaveUnitSeconds = 30;

// The switch and file value names of a sound event (1..9); empty outside.
const char* SoundSwitchName(int event);
const char* SoundFileName(int event);

// The keep-alive page: the trimmed site with "http://" in front unless it
// already begins with it (letters compared without case).
std::string KeepAliveUrl(const std::string& site);

// The dial-time windows of `accountKey` (values of its TimeLimited key: name
// = start time, data = end time). `planOn` is the account's
// chkTimeLimitedPlan. Allowed when the plan is off, when `timeOfDay` lies
// in a window (ends included), or when the key exists without windows; a key
// that does not exist blocks (it is created for the configuration program).
bool TimeLimitedPlanAllows(const std::string& accountKey, bool planOn, double timeOfDay);

struct PlanHooks {
  // The main window's caption.
  std::function<void(const std::string&)> setCaption;
  // Starts a keep-alive fetch of the page unless one still runs.
  std::function<void(const std::string& url)> startKeepAlive;
  // Plays a sound file in the background (PlaySoundA when unset).
  std::function<void(const std::string& file)> playFile;
  // The LAN window's status text (the core's text is always set).
  std::function<void(const std::string&)> setLanStatus;
};

// The limit scopes of the metered account's plan that are reached, one entry
// per limit switched on and reached, in the order the tick checks them,
// with the running connection's fees and phone minutes (0 while offline).
std::vector<int> ReachedPlanLimits(const PlanMeter& meter, long double connectionFees, long long phoneMinutes);

class TPlanGuard {
 public:
  TPlanGuard(PlanMeter& meter, MeterHost& host, const core::TLanguage& lang);

  PlanHooks hooks;

  // `play`: the sound of `event` for the account of the current connection,
  // when its switch is on.
  void Play(int event);
  bool CheckTimeLimitedPlan(const std::string& accountKey, double timeOfDay);
  // Tick step 47: dialing ban, keep-alive, idle warning, idle hang-up.
  void TickPlanChecks();
  // Tick step 50: the six limits.
  void TickPlanLimits();
  void OnPlanLimit(int scope);
  // A connection ended: the limit sound may sound again.
  void ConnectionOver();

  int SoundGate() const { return soundGate_; }
  int Countdown() const { return countdown_; }

 private:
  void popup(const std::string& text);
  void caption(const std::string& text);

  PlanMeter& m_;
  MeterHost& host_;
  const core::TLanguage& lang_;
  int soundGate_ = 0;
  int countdown_ = 0;
};

}  // namespace tarrivo::monitor
