/*
 * Carries out the monitor's dial, hang-up, redial and schedule commands. A dial runs through a
 * fixed chain of checks: one connection at a time, the account's dial-time windows, the system
 * clock against the last connection end, and the plan limits. It then dials either a dial-up entry
 * through the RAS layer or the PPPoE client's command line. RAS notifications may come from
 * another thread, so they are posted to the application's event loop. There they are filtered by
 * alive_ and dialGeneration_, and turned into failure and redial marks before DialMeter's own
 * handler runs. A LAN client sends its requests through DialLan instead. The schedule and redial
 * steps reuse the click handlers.
 */
#include "monitor/dialing/dialer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "core/settings/weekdays.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "monitor/dialing/datetimeformat.h"
#include "monitor/dialing/dialpasswords.h"
#include "monitor/dialing/schedule.h"
#include "monitor/meter/connlink.h"
#include "platform/ras.h"
#include "platform/system.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

using namespace platform;

namespace {

// The result is seconds since midnight of the date-time.
long long secondOfDay(double dateTime) { return core::TimeOfDaySeconds(dateTime); }

std::string withoutEnterNetSuffix(std::string text) {
  const std::string_view suffix = core::kEnterNetSuffix;
  // Every occurrence of the suffix is removed, not only one at the end.
  for (std::size_t at; (at = text.find(suffix)) != std::string::npos;) text.erase(at, suffix.size());
  return text;
}

std::string captionToName(const std::string& caption) {
  std::string c = core::Trim(caption);
  // A leading "* " or "# " mark is dropped, so "* Home" gives "Home".
  if (c.rfind("* ", 0) == 0 || c.rfind("# ", 0) == 0) c = core::Trim(c.substr(2));
  return c;
}

}  // namespace

TDialer::TDialer(DialMeter& meter, MeterHost& host, DialView& view, const core::TLanguage& lang, DialLan* lan)
    : m_(meter), host_(host), view_(view), lang_(lang), lan_(lan) {}

// Notifications still queued for the event loop find `alive` expired and do nothing once the
// dialer is gone.
TDialer::~TDialer() { alive_.reset(); }

void TDialer::popup(const std::string& text) { host_.ShowPopupMessage(text); }

// A LAN client needs both the DialLan and the meter's LocalNet.
bool TDialer::isLanClient() const { return lan_ != nullptr && m_.LocalNet() != nullptr; }

void TDialer::setLanStatus(const std::string& text) {
  m_.EditDisplay().Texts.LanStatusText = text;
  if (lan_) lan_->SetStatusText(text);
}

std::string TDialer::accountKeyOfConnection(const std::string& name) const { return m_.Accounts().AccountKeyOf(name); }

int TDialer::accountIndexFor(const std::string& connectionName) const {
  const auto it = std::find(m_.Accounts().ConnectionNames.begin(), m_.Accounts().ConnectionNames.end(), connectionName);
  // The result is -1 when the name is not listed. The same index selects the account name in
  // sbnconnectClick.
  if (it == m_.Accounts().ConnectionNames.end()) return -1;
  return static_cast<int>(it - m_.Accounts().ConnectionNames.begin());
}

std::string TDialer::weekdayName(double date) const {
  const int day = core::DayOfWeek(date);  // 1 = Sunday
  // An out-of-range day gives an empty name, which makes ScheduleCheck stop.
  if (day < 1 || day > 7) return {};
  return lang_.TipsMain(day).empty() ? core::DefaultWeekdayNames()[static_cast<std::size_t>(day - 1)]
                                     : lang_.TipsMain(day);
}

std::string TDialer::planWeekdayName(double date) const {
  // The plan names its weekdays with the language's own list (the value
  // names of the account's Week key), not with the schedule's short names.
  const int day = core::DayOfWeek(date);  // 1 = Sunday
  if (day < 1 || day > 7) return {};
  const auto i = static_cast<std::size_t>(day - 1);
  // Only a complete list of seven names is used; otherwise the default names are.
  if (m_.Accounts().WeekdayNames.size() == 7) return m_.Accounts().WeekdayNames[i];
  return core::DefaultWeekdayNames()[i];
}

// --- Dial command --------------------------------------------------------------

void TDialer::sbnconnectClick() {
  // 1. One connection at a time (the monitor's own dial counts from the
  // moment it started, before the tick lists it).
  if (m_.Connection().ConnPresent || m_.Dial().OwnRasHandle != 0 || dialing_) {
    // A present connection, an own handle or a dial already under way refuses the command. A
    // non-LAN-client with a DialLan also tells the other users.
    popup(lang_.TipsMain(28));
    if (!isLanClient() && lan_) lan_->SendOtherUser();
    return;
  }
  // 2 and 12: the flag lasts as long as this command, on every path.
  dialing_ = true;
  // The guard clears dialing_ on every return below. A nested call made while this command runs is
  // refused at step 1.
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clearDialing{dialing_};

  // 3. A LAN client asks the dial server.
  if (isLanClient()) {
    // The dial server decides; a failed send only shows a message.
    if (!lan_->SendOnline()) popup(m_.Display().Words[Word::kLanNoDialDevice]);
    return;
  }

  // 4.
  const std::string name = core::Trim(view_.ConnectionName());
  // The metered account's key is used unless the connection's position in ConnectionNames also
  // indexes an account name.
  std::string key = m_.Accounts().MeteredKey;
  const int index = accountIndexFor(name);
  if (index >= 0 && static_cast<std::size_t>(index) < m_.Accounts().AccountNames.size())
    key = m_.Accounts().AccountNames[static_cast<std::size_t>(index)];

  // 5. The account's dial-time windows.
  if (!host_.CheckTimeLimitedPlan(key, core::Time())) {
    popup(lang_.TipsMain(27));
    if (!isLanClient() && lan_) lan_->SendPlanOvertime();
    return;
  }

  // 6. The user who dials and his account's plan and tariff.
  const auto creds = core::GetAccountCredentials(name, m_.Accounts().EnterNetAccounts, m_.Accounts().LocalNetAccounts);
  const std::string user = core::Trim(view_.DialUserName());
  // From here the key has the form user[phone]: user "abc" with phone "163" gives "abc[163]", the
  // same form CBIspChange builds.
  key = user + "[" + core::Trim(creds.phoneNumber) + "]";
  m_.LoadAccount(key);

  // 7. A dial that is refused or cancelled below leaves the redial and the
  // own-dial marks as they were: a connection that another program makes
  // later must not be taken for this monitor's own dial.
  const bool hadRedialPending = m_.Dial().RedialPending;
  const bool hadOwnDial = m_.Dial().OwnDial;
  // Every refusal after BeginAttempt calls restore, so a refused dial leaves the marks as they
  // were before it.
  auto restore = [&] { m_.EditDial().Restore(hadRedialPending, hadOwnDial); };
  view_.SetDialLog(lang_.TipsMain(30));
  m_.EditDial().BeginAttempt();

  // 8. The system clock must not lie before the end of the last connection.
  if (view_.CheckDialTime()) {
    // The metered account's slot is read, or else the connection's own slot. Only indexes 0 to
    // kMaxAccounts-1 are read.
    int i = m_.Accounts().MeteredIndex();
    if (i < 0) i = index;
    if (i >= 0 && i < core::kMaxAccounts) {
      const double lastEnd = m_.Accounts().Table.slot[static_cast<std::size_t>(i)].lastEnd;
      const double now = core::Now();
      // A last end later than now means the clock is behind; the user may still go on or cancel.
      if (lastEnd > now) {
        // The lines are joined with "\r", and backslashes in the third tip become line breaks.
        const std::string text = FormatDateTime(lang_.TipsMain(31), lastEnd) + "\r" +
                                 FormatDateTime(lang_.TipsMain(32), now) + "\r" +
                                 core::BackslashToLineBreak(lang_.TipsMain(33));
        if (!view_.ConfirmOkCancel(dialtext::kClockCaption, text)) {
          restore();
          return;
        }
      }
    }
  }

  // 9-10. The plan.
  std::string message;
  if (!planAllows(&message)) {
    const core::TUserSetPlan& p = m_.Accounts().Plan;
    // A plan that only warns, without hanging up at the limit, shows the warning once and lets the
    // dial go on.
    if (p.warn && !p.hangupAtLimit) {
      if (!m_.Connection().WarningShown) popup(message + lang_.Label(27));
    } else {
      // Every other refusal stops the dial. An extra label is added when dialing is not allowed at
      // all or no warning was shown yet.
      if (!p.mayDial || !m_.Connection().WarningShown) message += lang_.Label(28);
      popup(message);
      restore();
      return;
    }
  }
  // Marking after the checks keeps the warning from repeating on the next dial.
  m_.EditConnection().MarkWarningShown();

  // 11. The name as the connection box shows it, which is how the redial
  // menu item finds the connection again.
  const std::string shown = core::Trim(view_.IspText(view_.IspIndex()));
  // The shown text is stored, or the trimmed name when the box shows nothing.
  settings::WriteValue(settings::root::LastDial, shown.empty() ? name : shown);
  // A name that contains the suffix is dialled through the PPPoE client.
  if (name.find(core::kEnterNetSuffix) == std::string::npos)
    DialRasEntry();
  else
    DialEnterNet(name);
}

bool TDialer::planAllows(std::string* message) const {
  const core::TUserSetPlan& p = m_.Accounts().Plan;
  // On this early return message is left untouched.
  if (!p.warn && !p.hangupAtLimit && p.mayDial) return true;
  bool allowed = true;
  std::string reason1, reason2;
  // reason1 covers a plan that forbids dialing at all or on this weekday. reason2 collects each
  // reached limit, joined by the joiner word.
  if (!p.mayDial) {
    allowed = false;
    reason1 = lang_.Label(18);
  } else {
    allowed = p.mayDialToday;
    if (!allowed) reason1 = lang_.Label(19) + planWeekdayName(core::Today()) + lang_.Label(20);
    int i = m_.Accounts().MeteredIndex();
    // Without a metered account, slot 0 is read.
    if (i < 0) i = 0;
    const auto n = static_cast<std::size_t>(i);
    auto reached = [&](int label) {
      allowed = false;
      if (!reason2.empty()) reason2 += m_.Display().Words[Word::kReasonJoiner];
      reason2 += lang_.Label(label);
    };
    // The last connection's fee and time are parsed back from the display texts. Whole minutes are
    // taken, so 5459 seconds counts as 90 minutes.
    const long double lastFee = core::MoneyFromText(m_.Display().Texts.ConnFeeText);
    const long long lastMinutes = core::HMSTextToSeconds(m_.Display().Texts.ConnTimeText) / 60;
    // Each check treats reaching the limit exactly as reaching it.
    if (p.connFeeLimitOn && p.connFeeLimit <= lastFee) reached(159);
    if (p.connTimeLimitOn && lastMinutes >= p.connTimeLimit) reached(160);
    if (p.dayFeeLimitOn && p.dayFeeLimit <= m_.Accounts().AccountDay[n].fee) reached(21);
    // The day time limit is in minutes and the day total in seconds, so the limit is multiplied by
    // 60.
    if (p.dayTimeLimitOn && m_.Accounts().AccountDay[n].seconds >= static_cast<long long>(p.dayTimeLimit) * 60)
      reached(22);
    if (p.monthFeeLimitOn &&
        p.monthFeeLimit <= m_.Accounts().Table.slot[n].monthPhoneFee + m_.Accounts().Table.slot[n].monthNetFee)
      reached(23);
    if (p.monthTimeLimitOn && m_.Accounts().Table.slot[n].monthPhoneMinutes >= p.monthTimeLimit) {
      allowed = false;
      if (!reason2.empty()) reason2 += lang_.Label(24);
      reason2 += lang_.Label(25);
    }
  }
  // When both parts exist they are joined with label 26.
  if (!reason1.empty() && !reason2.empty())
    *message = reason1 + lang_.Label(26) + reason2;
  else
    *message = reason1 + reason2;
  return allowed;
}

void TDialer::DialRasEntry() {
  // 1.
  host_.ModifyTray(dialtext::kDialing, true, 4);
  m_.EditDial().ClearFailures();
  setLanStatus("");
  // The placeholder stays until an error or a notification replaces it.
  m_.EditDisplay().Texts.TrafficText = "[...]";

  // 2. The entry's own number, user and saved password.
  RASDIALPARAMSA params;
  params.szEntryName = core::Trim(view_.ConnectionName());
  params.szPhoneNumber.clear();
  bool passwordSaved = false;
  // The entry's stored parameters are fetched. An empty phone number makes RasDial use the entry's
  // own number.
  RasGetEntryDialParamsA("", &params, &passwordSaved);

  // 3. The user and password of the window.
  const std::string user = core::Trim(view_.DialUserName());
  std::string password = core::Trim(view_.Password());
  // A typed password is saved for the user. An empty field reads the saved one only when the
  // plan's autoGetPassword is on.
  if (!password.empty())
    WriteDialPassword(user, password);
  else if (m_.Accounts().Plan.autoGetPassword)
    password = ReadDialPassword(user);
  params.szUserName = user;
  params.szPassword = password;

  // 4. The notifier carries each notification to the GUI thread; there the
  // failure table runs first, then the core's WM_RASDIALEVENT handler.
  const std::uint64_t generation = ++dialGeneration_;
  std::weak_ptr<int> alive = alive_;
  // The notifier only posts to the event loop. `this` is touched only there, after checking
  // `alive`, and the expired check comes first because dialGeneration_ is a member.
  RasDialFunc notifier = [this, alive, generation](unsigned, RASCONNSTATE state, DWORD error) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application instance the notification is dropped.
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [this, alive, generation, state, error] {
          if (alive.expired() || generation != dialGeneration_) return;
          OnDialNotification(state, error);
        },
        Qt::QueuedConnection);
  };
  HRASCONN handle = 0;
  const DWORD rc = RasDialA("", params, notifier, &handle);
  // The handle and entry name are recorded even when RasDial failed.
  m_.EditDial().Issued(handle, params.szEntryName);
  dialHandle_ = handle;

  // 5.
  if (rc != RAS_SUCCESS) {
    m_.EditDisplay().Texts.TrafficText = "[" + RasErrorText(rc) + "]";
    host_.RepaintNumber();
    // Nothing was dialled: no connection end will clear the mark.
    if (m_.Dial().OwnRasHandle == 0) m_.EditDial().EndOwnDial();
  } else {
    m_.EditDisplay().Texts.StatusText = lang_.Label(14) + params.szEntryName;
  }
  // 6.
  view_.HideMiniBarHint();
}

void TDialer::OnDialNotification(RASCONNSTATE state, DWORD error) {
  // A success notification shows the device type and name, but only while an own handle exists and
  // its status can be read.
  if (error == 0) {
    RASCONNSTATUSA status;
    if (m_.Dial().OwnRasHandle != 0 && RasGetConnectStatusA(m_.Dial().OwnRasHandle, &status) == RAS_SUCCESS)
      m_.EditDisplay().Texts.TrafficText = "[" + status.szDeviceType + ": " + status.szDeviceName + "]";
  } else {
    m_.EditDisplay().Texts.TrafficText = "[-" + RasErrorText(error) + "]";
    host_.RepaintNumber();
    // Every error cancels a pending redial first. Only a busy line, no carrier and no dial tone
    // arm it again.
    m_.EditDial().CancelRedial();
    switch (error) {
      case ERROR_PORT_DISCONNECTED:
      case ERROR_USER_DISCONNECTION:
        m_.EditDial().NoteFailure(DialFailure::kUserDisconnected);
        break;
      case ERROR_LINE_BUSY:
        m_.EditDial().NoteFailure(DialFailure::kLineBusy);
        m_.EditDial().ArmRedial();
        break;
      case ERROR_NO_CARRIER:
        m_.EditDial().NoteFailure(DialFailure::kNoCarrier);
        m_.EditDial().ArmRedial();
        break;
      case ERROR_NO_DIALTONE:
        m_.EditDial().NoteFailure(DialFailure::kNoDialTone);
        m_.EditDial().ArmRedial();
        break;
      case ERROR_PORT_OR_DEVICE:
        // A port or device error is noted as no dial tone but gets no redial.
        m_.EditDial().NoteFailure(DialFailure::kNoDialTone);
        break;
      default:
        break;
    }
    if (m_.Dial().OwnRasHandle != 0) HangUpRas(m_.Dial().OwnRasHandle);
    m_.EditDial().SetOwnHandle(0);
    // A dial that failed before any tick saw it leaves no connection end
    // behind, which is where the redial pause otherwise starts and the
    // own-dial mark ends.
    if (!m_.Connection().WasPresent) {
      if (m_.Dial().RedialPending) m_.EditDial().MarkDisconnect(secondOfDay(core::Now()));
      m_.EditDial().EndOwnDial();
    }
  }
  // The meter's handler runs last for every notification, failures included.
  m_.OnRasDialEvent(state, error);
}

void TDialer::DialEnterNet(const std::string& connectionName) {
  PppoeLink* net = m_.EnterNet();
  // 1. Count the PPPoE interface from now on.
  if (net) {
    // Counting is switched to the PPPoE interface whenever the link object exists, even if the
    // client turns out not to be installed.
    m_.EditTraffic().CountPppoeInterface(*net, true);
  }
  // 2.
  host_.ModifyTray(dialtext::kDialing, true, 4);
  m_.EditDial().ClearFailures();
  setLanStatus("");
  m_.EditDisplay().Texts.TrafficText = "[...]";
  // Without an installed client only the tray and texts above change.
  if (!net || !net->installed()) return;
  // 3. The profile of the connection name.
  std::string item = connectionName;
  // The client's own spelling of a profile whose trimmed name matches is used; otherwise the
  // connection name is used as it is.
  for (const std::string& n : net->connectionNames())
    if (core::Trim(n) == connectionName) {
      item = n;
      break;
    }
  item = core::Trim(withoutEnterNetSuffix(item));
  // 4.
  WinExec(EnterNetDialCommand(net->baseDir(), item), kShowNoActivate);
  // 5.
  m_.EditDisplay().Texts.StatusText = lang_.Label(14) + item;
  // The tray then shows the authentication notice.
  host_.ModifyTray(dialtext::kAuthNotify, true, 5);
  view_.HideMiniBarHint();
}

std::string TDialer::EnterNetDialCommand(const std::string& baseDir, const std::string& session) {
  // The session is one argument even with blanks in it, and a quote in a
  // profile name cannot add arguments of its own.
  std::string s = session;
  // Quotes are removed, so the session a"b becomes ab.
  s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
  return "\"" + baseDir + "app\\EnterNet.exe\" -a -session=\"" + s + "]\"";
}

std::string TDialer::EnterNetHangupCommand(const std::string& baseDir) {
  return "\"" + baseDir + "app\\EnterNet.exe\" -d";
}

// --- Hang-up -------------------------------------------------------------------

void TDialer::sbnhangupClick() {
  if (isLanClient()) {
    if (!lan_->SendOffline()) popup(m_.Display().Words[Word::kLanNotOnline]);
    return;
  }
  // The first listed connection is hung up whoever dialled it. The own handle is cleared only when
  // that is the one hung up and the hang-up succeeded.
  const RasListed listed = ActiveRasConnection();
  if (listed.handle != 0) {
    if (HangUpRas(listed.handle) == RAS_SUCCESS && listed.handle == m_.Dial().OwnRasHandle)
      m_.EditDial().SetOwnHandle(0);
  } else if (m_.Dial().OwnRasHandle != 0) {
    if (HangUpRas(m_.Dial().OwnRasHandle) == RAS_SUCCESS) m_.EditDial().SetOwnHandle(0);
  } else if (m_.EnterNet() && m_.EnterNet()->installed() && !m_.EnterNet()->GetConnectedProfile().empty()) {
    WinExec(EnterNetHangupCommand(m_.EnterNet()->baseDir()), kShowNoActivate);
  }
  // The redial and own-dial marks end even when nothing was hung up.
  m_.EditDial().CancelRedial();
  m_.EditDial().EndOwnDial();
}

// --- Selection -----------------------------------------------------------------

void TDialer::DialConnection(const std::string& caption) {
  const std::string name = captionToName(caption);
  // An unmatched caption dials the first item.
  int index = 0;
  for (int i = 0; i < view_.IspCount(); ++i)
    if (core::Trim(view_.IspText(i)) == name || core::Trim(view_.IspName(i)) == name) {
      index = i;
      break;
    }
  if (view_.IspCount() > 0) view_.SetIspIndex(index);
  // The account and credentials are loaded before dialing.
  CBIspChange();
  sbnconnectClick();
}

void TDialer::CBIspChange() {
  m_.EditAccounts().SelectConnection(view_.ConnectionName());
  const auto creds = core::GetAccountCredentials(m_.Accounts().CurrentConnection, m_.Accounts().EnterNetAccounts,
                                                 m_.Accounts().LocalNetAccounts);
  const std::string key = core::Trim(creds.userName) + "[" + core::Trim(creds.phoneNumber) + "]";
  // The account is reloaded only when its user[phone] key changed.
  if (key != m_.Accounts().MeteredKey) m_.LoadAccount(key);
  view_.SetDialUserName(creds.userName);
  view_.SetPassword(creds.password);
  m_.LoadSpecialLists();
  settings::WriteValue(settings::root::cbisp, view_.IspIndex());
}

void TDialer::CBIspDropDown() { m_.EditAccounts().SelectConnection(view_.ConnectionName()); }

void TDialer::cbxDialUserNameDropDown() {
  const auto creds = core::GetAccountCredentials(m_.Accounts().CurrentConnection, m_.Accounts().EnterNetAccounts,
                                                 m_.Accounts().LocalNetAccounts);
  // The connection's own user comes first, then the other users stored under the account key.
  std::vector<std::string> names{creds.userName};
  for (const std::string& n : MultiUserNames(accountKeyOfConnection(m_.Accounts().CurrentConnection)))
    names.push_back(n);
  view_.SetDialUserList(names);
}

void TDialer::cbxDialUserNameChange() {
  const auto creds = core::GetAccountCredentials(m_.Accounts().CurrentConnection, m_.Accounts().EnterNetAccounts,
                                                 m_.Accounts().LocalNetAccounts);
  const std::string chosen = core::Trim(view_.DialUserName());
  // Another user gets his stored password, and the connection's own user gets the account
  // password.
  if (chosen != core::Trim(creds.userName))
    view_.SetPassword(MultiUserPassword(accountKeyOfConnection(m_.Accounts().CurrentConnection), chosen));
  else
    view_.SetPassword(creds.password);
}

// --- Redial and schedule -------------------------------------------------------

void TDialer::RedialStep() {
  // 1.
  const std::string key = accountKeyOfConnection(view_.ConnectionName());
  // The account is loaded first because redialOn and the counts below come from its plan.
  if (key != m_.Accounts().MeteredKey) m_.LoadAccount(key);
  // 3.
  if (!m_.Accounts().Plan.redialOn) {
    m_.EditDial().CancelRedial();
    return;
  }
  // 2.
  const long long now = secondOfDay(core::Now());
  const DialMarks& d = m_.Dial();
  if (d.RedialCount < m_.Accounts().Plan.redialCount) {
    long long since = now - d.LastDisconnectSecond;
    // A disconnect shortly before midnight is counted across it.
    if (since < 0 && d.LastDisconnectSecond < 86400) since += 86400;
    // Only a disconnect newer than the last redial qualifies, so each disconnect gets at most one
    // redial. A busy history writer postpones it.
    if (since >= m_.Accounts().Plan.redialPause && d.LastDisconnectSecond > d.LastRedialSecond &&
        !m_.Record().HistoryWriterBusy) {
      // The mark is noted before the dial and the count after it.
      m_.EditDial().NoteRedialFromDisconnect();
      sbnconnectClick();
      m_.EditDial().CountRedial();
    }
  } else {
    // Once the count is reached, redials end at this second.
    m_.EditDial().EndRedials(now);
  }
}

void TDialer::ScheduleCheck(bool connectionPresent, double now) {
  bool existed = false;
  const std::vector<ScheduleEntry>& entries = schedule_.entries(&existed);
  // Without a schedule nothing happens.
  if (!existed) return;
  const double timeOfDay = core::TimeOf(now);
  // The day is named only for a row due this second (most ticks none is).
  std::string today;
  for (const ScheduleEntry& e : entries) {
    // Dial rows apply only without a connection, and hang-up rows only with one.
    const bool dialDue = !connectionPresent && e.dialTime && InScheduleSecond(*e.dialTime, timeOfDay);
    const bool hangupDue = connectionPresent && e.hangupTime && InScheduleSecond(*e.hangupTime, timeOfDay);
    if (!dialDue && !hangupDue) continue;
    if (today.empty()) today = weekdayName(now);
    if (today.empty()) return;
    // A row names its days in the stored spelling or in any language's.
    if (e.weekdays.find(today) == std::string::npos &&
        !core::ScheduleWeekdaysChosen(e.weekdays)[static_cast<std::size_t>(core::DayOfWeek(now) - 1)])
      continue;
    // The first due row acts and ends the check. A dial selects the connection as DialConnection
    // does, falling back to the first item.
    if (dialDue) {
      int index = 0;
      for (int i = 0; i < view_.IspCount(); ++i)
        if (core::Trim(view_.IspText(i)) == e.connection || core::Trim(view_.IspName(i)) == e.connection) {
          index = i;
          break;
        }
      if (view_.IspCount() > 0) view_.SetIspIndex(index);
      CBIspChange();
      sbnconnectClick();
      return;
    }
    sbnhangupClick();
    return;
  }
}

long long TDialer::MillisecondsToScheduledDial(double now) {
  bool existed = false;
  const std::vector<ScheduleEntry>& entries = schedule_.entries(&existed);
  // The result is -1 when there is no schedule, and also when no row has a dial time.
  if (!existed) return -1;
  constexpr long long kDayMs = 86400000;
  // Whole milliseconds, as InScheduleSecond counts them.
  auto ms = [](double timeOfDay) { return static_cast<long long>(timeOfDay * 86400000.0 + 0.5); };
  const long long n = ms(core::TimeOf(now));
  long long next = -1;
  for (const ScheduleEntry& e : entries) {
    if (!e.dialTime) continue;
    long long d = ms(*e.dialTime) - n;
    // A time already past today counts from tomorrow: now at 23:00 and a dial at 01:00 give
    // -79200000 + 86400000 = 7200000.
    if (d < 0) d += kDayMs;
    if (next < 0 || d < next) next = d;
  }
  return next;
}

}  // namespace tarrivo::monitor
