/*
 * Carries out an account's plan while a connection runs: the sound events, the dial-time windows
 * kept in the registry, the dialing and idle checks of each metering tick, and the fee and time
 * limits with their actions. The free functions need no guard state. ReachedPlanLimits is also
 * called by the live status. TPlanGuard reads and edits the metering state through PlanMeter, and
 * it acts through MeterHost and the optional hooks. soundGate_ and countdown_ carry over from tick
 * to tick, and ConnectionOver clears the gate.
 */
#include "monitor/plan/planguard.h"

#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "kit/sound.h"
#include "monitor/meter/connlink.h"
#include "platform/registry.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

// Switch and file of events 1 to 9.
constexpr const settings::BooleanSetting* kSwitches[] = {nullptr,
                                                         &settings::sound::chkon,
                                                         &settings::sound::chkoff,
                                                         &settings::sound::chkautohangup,
                                                         &settings::sound::chkmail,
                                                         &settings::sound::chkidle,
                                                         &settings::sound::chknostream,
                                                         &settings::sound::chkNowExpire,
                                                         &settings::sound::chkDayExpire,
                                                         &settings::sound::chkMonExpire};
// Both tables keep a null at index 0 so that an event number indexes them directly.
// SoundSwitchName, SoundFileName and Play check the range 1..9 before they read them.
constexpr const settings::TextSetting* kFiles[] = {nullptr,
                                                   &settings::sound::on,
                                                   &settings::sound::off,
                                                   &settings::sound::autohangup,
                                                   &settings::sound::newmail,
                                                   &settings::sound::idlesound,
                                                   &settings::sound::nostream,
                                                   &settings::sound::nowExpire,
                                                   &settings::sound::dayExpire,
                                                   &settings::sound::MonExpire};

}  // namespace

const char* SoundSwitchName(int event) { return event >= 1 && event <= 9 ? kSwitches[event]->name.data() : ""; }
const char* SoundFileName(int event) { return event >= 1 && event <= 9 ? kFiles[event]->name.data() : ""; }

std::string KeepAliveUrl(const std::string& site) {
  const std::string s = core::Trim(site);
  return core::SameTextNoCase(std::string_view(s).substr(0, 7), "http://") ? s : "http://" + s;
}

bool TimeLimitedPlanAllows(const std::string& accountKey, bool planOn, double timeOfDay) {
  if (!planOn) return true;
  // Without the create flag the key is only opened, so a closed key means the account has no
  // TimeLimited key yet.
  core::RegKey key = settings::OpenKey(settings::timelimited::key, {accountKey});
  if (!key.isOpen()) {
    // Created for the configuration program; until it holds windows the
    // plan allows no time at all.
    settings::OpenKey(settings::timelimited::key, {accountKey}, true);
    return false;
  }
  const std::vector<platform::RegValue> values = platform::RegListValues(key.handle());
  // An existing key with no values means no windows were set, so nothing is blocked.
  if (values.empty()) return true;
  const long long now = core::TimeOfDaySeconds(timeOfDay);
  for (const platform::RegValue& v : values) {
    // A value's name is the window's start and its data is the end. -1 marks text that does not
    // read as a time.
    const double start = core::TimeFromText(v.name, -1);
    const double end = core::TimeFromText(settings::Read(key, settings::timelimited::window, {v.name}), -1);
    if (start < 0 || end < 0) continue;  // a window that cannot be read opens nothing
    // Both ends count, compared as seconds of the day. A window 08:00 to 12:00 allows 12:00:00. A
    // window whose start is later than its end matches no time.
    if (core::TimeOfDaySeconds(start) <= now && now <= core::TimeOfDaySeconds(end)) return true;
  }
  return false;
}

TPlanGuard::TPlanGuard(PlanMeter& meter, MeterHost& host, const core::TLanguage& lang)
    : m_(meter), host_(host), lang_(lang) {}

void TPlanGuard::popup(const std::string& text) { host_.ShowPopupMessage(text); }

void TPlanGuard::caption(const std::string& text) {
  if (hooks.setCaption) hooks.setCaption(text);
}

void TPlanGuard::Play(int event) {
  if (event < 1 || event > 9) return;
  // The sound belongs to the account of the current connection, found from its trimmed name. The
  // Sound key is created when it is missing, and an event plays only when its switch reads true.
  const std::string key = m_.Accounts().AccountKeyOf(core::Trim(m_.Accounts().CurrentConnection));
  const core::RegKey sound = settings::OpenKey(settings::sound::key, {key}, true);
  if (!sound.isOpen() || !settings::Read(sound, *kSwitches[event])) return;
  const std::string file = settings::Read(sound, *kFiles[event]);
  // playFile lets the window take over playback. Without it, the file plays asynchronously,
  // without waiting.
  if (hooks.playFile)
    hooks.playFile(file);
  else
    kit::PlaySoundA(file, nullptr, kit::SND_ASYNC | kit::SND_NOWAIT);
}

bool TPlanGuard::CheckTimeLimitedPlan(const std::string& accountKey, double timeOfDay) {
  // The switch is the account's own; the plan in memory is that of the
  // account being metered.
  bool on = m_.Accounts().Plan.timeLimitedPlanOn;
  // The plan is loaded from the settings only for another account. The metered account uses the
  // plan already in memory.
  if (accountKey != m_.Accounts().MeteredKey) {
    core::TUserSetPlan plan;
    core::LoadUserSetPlan(accountKey, plan, m_.Accounts().WeekdayNames);
    on = plan.timeLimitedPlanOn;
  }
  return TimeLimitedPlanAllows(accountKey, on, timeOfDay);
}

void TPlanGuard::TickPlanChecks() {
  // rasListed stands last in each && chain, so the active-connection query runs only when the
  // cheaper tests have passed.
  const core::TUserSetPlan& p = m_.Accounts().Plan;
  // Asked only when a check needs it (most ticks none does).
  auto rasListed = [] { return ActiveRasConnection().handle != 0; };

  // 1. Dialing is banned for this account.
  if (!p.mayDial && rasListed()) {
    const std::string text = lang_.Label(43);
    caption(text);
    // Redial is cancelled before the hang-up so that the dropped line is not dialled again. The
    // caption and the popup show the same label.
    m_.EditDial().CancelRedial();
    host_.Play(kSoundAutoHangup);
    host_.sbnhangupClick();
    popup(text);
  }

  // 2. Keep-alive on long idle.
  if (p.keepAliveOn && m_.Traffic().IdleSeconds >= p.keepAliveIdleTime && m_.Connection().NetConnected &&
      m_.Connection().Metering && m_.Connection().IpObtained && rasListed()) {
    // This repeats on every tick while idle time stays at or above keepAliveIdleTime. By the
    // hook's contract, a fetch is skipped while another one still runs.
    m_.EditDial().CancelRedial();
    const std::string text = lang_.Label(1);
    m_.EditDisplay().Texts.LanStatusText = text;
    if (hooks.setLanStatus) hooks.setLanStatus(text);
    host_.ModifyTray(text, true, 7);
    if (hooks.startKeepAlive) hooks.startKeepAlive(KeepAliveUrl(p.siteOnLine));
  }

  // 3. The idle warning blinks through the last 15 seconds.
  if (m_.Connection().NetConnected && m_.Connection().Metering && p.idleHangupOn &&
      p.idleTime - m_.Traffic().IdleSeconds <= 15 && m_.Traffic().IdleSeconds % 2 == 1)
    host_.ModifyTray(lang_.Label(46), true, 3);

  // 4. Idle hang-up.
  if (m_.Connection().NetConnected && p.idleHangupOn && m_.Traffic().IdleSeconds >= p.idleTime) {
    // Worked example with idleTime 600: the tray warning above blinks at idle seconds 585, 587,
    // 589 and so on, and this hang-up fires at 600 and after.
    caption(lang_.Label(47));
    m_.EditDial().CancelRedial();
    host_.Play(kSoundAutoHangup);
    host_.sbnhangupClick();
  }
}

std::vector<int> ReachedPlanLimits(const PlanMeter& m, long double fees, long long minutes) {
  const core::TUserSetPlan& p = m.Accounts().Plan;
  int index = m.Accounts().MeteredIndex();
  // When there is no metered account (index -1), slot 0 supplies the day and month totals.
  if (index < 0) index = 0;
  const auto i = static_cast<std::size_t>(index);
  const AccountDayTotals& day = m.Accounts().AccountDay[i];
  const core::TAccountList& a = m.Accounts().Table;
  std::vector<int> reached;
  // A limit is reached when what is already booked plus the running value meets it. For example, a
  // day fee limit of 10 with 8 booked and fees of 2.5 gives 10 <= 10.5. A scope appears twice when
  // both its fee limit and its time limit are reached.
  if (p.connFeeLimitOn && p.connFeeLimit <= fees) reached.push_back(kScopeConnection);
  if (p.connTimeLimitOn && p.connTimeLimit <= minutes) reached.push_back(kScopeConnection);
  if (p.dayFeeLimitOn && p.dayFeeLimit <= day.fee + fees) reached.push_back(kScopeDay);
  // The day time limit is compared in seconds (limit minutes × 60), while the month time limit is
  // compared in whole minutes.
  if (p.dayTimeLimitOn && day.seconds + minutes * 60 >= static_cast<long long>(p.dayTimeLimit) * 60)
    reached.push_back(kScopeDay);
  if (p.monthFeeLimitOn && p.monthFeeLimit <= a.slot[i].monthPhoneFee + a.slot[i].monthNetFee + fees)
    reached.push_back(kScopeMonth);
  if (p.monthTimeLimitOn && a.slot[i].monthPhoneMinutes + minutes >= p.monthTimeLimit) reached.push_back(kScopeMonth);
  return reached;
}

void TPlanGuard::TickPlanLimits() {
  const long double fees = m_.Record().PhoneFee + m_.Record().NetFee;
  // Only whole minutes of the on-screen phone time count: "00:59:59" is 3599 seconds, which gives
  // 59.
  const long long minutes = core::HMSTextToSeconds(m_.Display().Texts.PhoneTimeText) / 60;
  for (int scope : ReachedPlanLimits(m_, fees, minutes)) OnPlanLimit(scope);
}

void TPlanGuard::OnPlanLimit(int scope) {
  const core::TUserSetPlan& p = m_.Accounts().Plan;
  // 1. One warning (and one limit sound) per connection.
  if (p.warn && !m_.Connection().WarningShown) {
    popup(lang_.Label(15));
    // The limit sound plays when the gate is 0 or above 600, and the gate is then set to 1. While
    // the gate is within 1..600, each warning only raises it. 6 + scope maps scopes 1..3 onto the
    // limit sounds 7..9.
    if (soundGate_ >= 1 && soundGate_ <= 600) {
      ++soundGate_;
    } else {
      host_.Play(6 + scope);
      soundGate_ = 1;
    }
    m_.EditConnection().MarkWarningShown();
  }
  // 2.
  if (!p.hangupAtLimit) return;
  // 3. Hang up 300 seconds after the limit was reached.
  if (p.delayedHangup) {
    // The first call of a delayed hang-up sets the connection's flag and loads 300. Each call,
    // including that first one, takes one off. The popup counts 299, 298 and so on, and the line
    // drops on the 300th call.
    if (!m_.Connection().DelayedHangupRunning) {
      m_.EditConnection().SetDelayedHangup(true);
      countdown_ = kDelayedHangupSeconds;
    }
    --countdown_;
    if (countdown_ <= 0) {
      host_.Play(kSoundAutoHangup);
      popup(lang_.TipsMain(27));
      host_.sbnhangupClick();
      m_.EditDial().CancelRedial();
      // Clearing the flag lets a later limit start a new countdown.
      m_.EditConnection().SetDelayedHangup(false);
    } else {
      popup(lang_.TipsMain(25) + core::SecondsToHHMMSS(countdown_) + lang_.TipsMain(26));
    }
    return;
  }
  // 4. Keep the charging unit that is paid for until it is nearly used up.
  if (p.save && m_.Connection().SecondsToNextUnit > kSaveUnitSeconds) {
    // With 45 seconds of the paid unit left, this only announces the time. Once 30 seconds or
    // fewer remain, the code falls through to the hang-up below.
    popup(lang_.Label(16) + core::SecondsToHHMMSS(m_.Connection().SecondsToNextUnit) + "!");
    return;
  }
  // 5.
  host_.Play(kSoundAutoHangup);
  host_.sbnhangupClick();
  popup(lang_.Label(17));
  m_.EditDial().CancelRedial();
}

// Only the sound gate is cleared. countdown_ is reloaded when the next delayed hang-up starts.
void TPlanGuard::ConnectionOver() { soundGate_ = 0; }

}  // namespace tarrivo::monitor
