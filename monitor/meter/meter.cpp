#include "monitor/meter/meter.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "core/byteunits.h"
#include "core/datetime.h"
#include "core/feefile.h"
#include "core/modemlog.h"
#include "core/phonefee.h"
#include "core/pricewalk.h"
#include "core/pub.h"
#include "core/settings.h"
#include "core/settle.h"
#include "core/winreg.h"
#include "monitor/meter/forecasttext.h"
#include "monitor/meter/recoveryfile.h"
#include "platform/codepage.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "platform/textutil.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

long long secondOfDay(double dateTime) { return core::TimeOfDaySeconds(dateTime); }

}  // namespace

// The offline figures one offline tick composed, with the figures they were
// formatted from.
struct MeterCore::OfflineFigures {
  RunningTotals totals;
  PlanRemaining left;
  std::array<bool, 6> limitsOn{};
  std::array<std::string, 15> texts;
};

namespace {

bool sameTotals(const RunningTotals& a, const RunningTotals& b) {
  return a.monthFee == b.monthFee && a.dayFee == b.dayFee && a.monthSeconds == b.monthSeconds &&
         a.daySeconds == b.daySeconds && a.monthBytes == b.monthBytes && a.dayBytes == b.dayBytes;
}

bool sameRemaining(const PlanRemaining& a, const PlanRemaining& b) {
  return a.connFee == b.connFee && a.dayFee == b.dayFee && a.monthFee == b.monthFee && a.connSeconds == b.connSeconds &&
         a.daySeconds == b.daySeconds && a.monthSeconds == b.monthSeconds && a.packageHours == b.packageHours &&
         a.packageUsedSeconds == b.packageUsedSeconds && a.packageSeconds == b.packageSeconds;
}

// The texts ApplyTotalsTexts and ComposePlanTexts write, but the forecast.
std::array<std::string*, 15> offlineFigureTexts(DisplayTexts& t) {
  return {&t.MonthFeeText,     &t.DayFeeText,        &t.MonthTimeText,   &t.DayTimeText,     &t.MonthTrafficText,
          &t.DayTrafficText,   &t.NowFeeLeftText,    &t.NowTimeLeftText, &t.DayFeeLeftText,  &t.DayTimeLeftText,
          &t.MonthFeeLeftText, &t.MonthTimeLeftText, &t.PackageTimeText, &t.PackageUsedText, &t.PackageLeftText};
}

}  // namespace

MeterCore::MeterCore(MeterHost* host, const core::TLanguage* language, QObject* parent)
    : QObject(parent), host_(host ? host : &defaultHost_), lang_(language ? language : &noLanguage_) {
  acct_.WeekdayNames = core::DefaultWeekdayNames();
  const double now = core::Now();
  times_.PhoneStart = times_.NetStart = times_.LastTick = times_.SecondMark = core::TimeOf(now);
  times_.StartDate = times_.TickDate = core::DateOf(now);
  times_.LastMailCheck = now;
}

MeterCore::~MeterCore() {
  // The record jobs end before the state they report to goes.
  records_.requestStop();
  records_.join();
}

std::string MeterCore::Label(int n) const {
  constexpr int kKeptLabels = 200;
  if (n < 0 || n >= kKeptLabels) return lang_->Label(n);
  if (labels_.empty() || labelsGeneration_ != lang_->generation()) {
    labels_.assign(kKeptLabels, std::nullopt);
    labelsGeneration_ = lang_->generation();
  }
  std::optional<std::string>& label = labels_[static_cast<std::size_t>(n)];
  if (!label) label = lang_->Label(n);
  return *label;
}

int MeterCore::MeteredIndex() const {
  const auto it = std::find(acct_.AccountNames.begin(), acct_.AccountNames.end(), acct_.MeteredKey);
  if (it == acct_.AccountNames.end()) return -1;
  return static_cast<int>(it - acct_.AccountNames.begin());
}

std::string MeterCore::AccountKeyOf(const std::string& connectionName) const {
  return core::AccountKeyOf(connectionName, acct_.EnterNetAccounts, acct_.LocalNetAccounts);
}

void MeterCore::LoadAccount(const std::string& key) {
  acct_.MeteredKey = key;
  core::LoadUserSetPlan(key, acct_.Plan, acct_.WeekdayNames);
  core::LoadAccountTariff(key, acct_.Tariff, acct_.AccountNames);
}

double MeterCore::OffsetTime(double timeOfDay, bool on, int seconds, int unit) const {
  long long s = secondOfDay(timeOfDay);
  if (on) s += unit != 0 ? seconds : -static_cast<long long>(seconds);
  s = std::clamp<long long>(s, 0, 86399);
  return core::SecondsToTimeOfDay(s);
}

// --- Dial notifications ------------------------------------------------------

void MeterCore::PostRasDialEvent(unsigned state, unsigned error) {
  QMetaObject::invokeMethod(
      this, [this, state, error] { OnRasDialEvent(state, error); }, Qt::QueuedConnection);
}

void MeterCore::OnRasDialEvent(unsigned state, unsigned error) {
  using namespace platform;
  if (state == RASCS_Disconnected) {
    conn_.DisconnectRequested = true;
    dial_.LastDisconnectSecond = secondOfDay(core::Now());
    dial_.RedialCount = 0;
    conn_.WarningShown = false;
  }
  if ((state == RASCS_Authenticate && !acct_.Plan.netTimeSource) ||
      (state == RASCS_Authenticated && acct_.Plan.netTimeSource))
    conn_.NetConnected = true;
  if (state == RASCS_Authenticate) {
    conn_.DialingAnimation = false;
    host_->ModifyTray("Remote AuthNotify!", true, 5);
  }
  if (state == 6 || state == 12 || state == 14 || state == 19 || state == 21)
    host_->ModifyTray("Remote AuthNotify!", true, 6);
  if ((state == RASCS_ConnectDevice && !acct_.Plan.phoneTimeSource) ||
      (state == RASCS_DeviceConnected && acct_.Plan.phoneTimeSource))
    conn_.PhoneStarted = true;
  if (state == RASCS_Connected) ConnectionUpActions(false);

  const std::string stateText = RasStateName(state, Options.chinese);
  Texts.StatusText = stateText;
  host_->AppendDialLog("\r " + core::TimeToHMSText(core::Time()) + " " + stateText + "... ");
  if (Texts.TrafficText.find("[-") != std::string::npos) host_->AppendDialLog("\r  " + Texts.TrafficText + " ");
  if (host_->MainWindowVisible() && !host_->MiniBarShown()) host_->RepaintNumber();
  if (host_->LanWindowExists()) host_->LanSend("msg", stateText);
  emit textsChanged();
}

void MeterCore::MarkSecond(double timeOfDay) {
  times_.SecondMark = timeOfDay;
  traffic_.RxSpeed = traffic_.TxSpeed = 0;
}

void MeterCore::StartCountingInterface() {
  SelectCountingInterface(traffic_.Counters);
  SampleCountingInterface(traffic_.Sample, traffic_.Counters);
}

void MeterCore::CountPppoeInterface(bool sample) {
  if (!EnterNet) return;
  EnterNet->selectInterface(traffic_.Counters);
  if (sample) EnterNet->sampleInterface(traffic_.Sample, traffic_.Counters, nullptr);
}

void MeterCore::CountInterface(const InterfaceCounters& counters) { traffic_.Counters = counters; }

void MeterCore::SampleRunningConnection(HRASCONN handle) {
  SampleRasTraffic(traffic_.Sample, DeviceName, handle, traffic_.Counters);
}

void MeterCore::TakeStartupBaselines(bool running) {
  TrafficCounters& t = traffic_;
  t.RxBase = t.Sample.totalReceived;
  t.TxBase = t.Sample.totalSent;
  t.RxConn = t.TxConn = 0;
  // A running connection counts on from this sample of its own; otherwise
  // the first connection's first sample gives its baselines.
  t.Counting = running && t.Sample.source != TrafficSource::kNone;
  t.CountSource = t.Counting ? t.Sample.source : TrafficSource::kNone;
  t.RxLastCounter = t.Sample.received;
  t.TxLastCounter = t.Sample.sent;
}

void MeterCore::ClearIdleCounts() {
  traffic_.IdleSeconds = traffic_.NoStreamSeconds = 0;
  traffic_.IdleWarnCount = traffic_.NoStreamWarnCount = 0;
}

void MeterCore::ClearSpeedHistory() { traffic_.SpeedHistory = {}; }

void MeterCore::BeginDialAttempt() {
  dial_.LastDisconnectSecond = kNoDisconnect;
  dial_.LastRedialSecond = -1;
  dial_.RedialPending = true;
  dial_.OwnDial = true;
}

void MeterCore::RestoreDialMarks(bool redialPending, bool ownDial) {
  dial_.RedialPending = redialPending;
  dial_.OwnDial = ownDial;
}

void MeterCore::DialIssued(HRASCONN handle, const std::string& entryName) {
  dial_.OwnRasHandle = handle;
  dial_.OwnEntryName = entryName;
  dial_.RedialPending = false;
}

void MeterCore::SetOwnHandle(HRASCONN handle) { dial_.OwnRasHandle = handle; }
void MeterCore::EndOwnDial() { dial_.OwnDial = false; }
void MeterCore::ClearDialFailures() { dial_.LineBusy = dial_.NoCarrier = dial_.NoDialTone = false; }

void MeterCore::NoteDialFailure(DialFailure failure) {
  switch (failure) {
    case DialFailure::kUserDisconnected:
      dial_.UserDisconnected = true;
      break;
    case DialFailure::kLineBusy:
      dial_.LineBusy = true;
      break;
    case DialFailure::kNoCarrier:
      dial_.NoCarrier = true;
      break;
    case DialFailure::kNoDialTone:
      dial_.NoDialTone = true;
      break;
  }
}

void MeterCore::ArmRedial() { dial_.RedialPending = true; }
void MeterCore::CancelRedial() { dial_.RedialPending = false; }
void MeterCore::MarkDisconnect(long long second) { dial_.LastDisconnectSecond = second; }
void MeterCore::NoteRedialFromDisconnect() { dial_.LastRedialSecond = dial_.LastDisconnectSecond; }
void MeterCore::CountRedial() { ++dial_.RedialCount; }
void MeterCore::ResetRedialCount() { dial_.RedialCount = 0; }

void MeterCore::EndRedials(long long second) {
  dial_.RedialCount = 0;
  dial_.RedialPending = false;
  dial_.LastRedialSecond = second;
}

void MeterCore::SetPendingAutoDial(bool pending) { conn_.PendingAutoDial = pending; }
void MeterCore::SetMiniBarMode(bool mini) { conn_.MiniBarMode = mini; }
void MeterCore::MarkWarningShown() { conn_.WarningShown = true; }
void MeterCore::SetDelayedHangup(bool running) { conn_.DelayedHangupRunning = running; }

void MeterCore::SelectConnection(const std::string& name) { acct_.CurrentConnection = name; }

void MeterCore::SetAccountListing(core::TAccountList table, std::vector<std::string> accountNames,
                                  std::vector<std::string> connectionNames, core::TPseudoAccounts enterNet,
                                  core::TPseudoAccounts localNet) {
  acct_.Table = std::move(table);
  acct_.AccountNames = std::move(accountNames);
  acct_.ConnectionNames = std::move(connectionNames);
  acct_.EnterNetAccounts = std::move(enterNet);
  acct_.LocalNetAccounts = std::move(localNet);
}

void MeterCore::SetWeekdayNames(std::vector<std::string> names) { acct_.WeekdayNames = std::move(names); }
void MeterCore::ClearSuiteTotals() { acct_.Suite = {}; }
void MeterCore::SetConnectionNamesForTest(std::vector<std::string> names) { acct_.ConnectionNames = std::move(names); }

void MeterCore::ListPhoneBookAccounts() {
  core::EnumDialAccounts(acct_.Table, acct_.AccountNames, acct_.ConnectionNames, false, false, "", "");
}

core::TAccountSlot& MeterCore::SlotForTest(int account) { return acct_.Table.slot[static_cast<std::size_t>(account)]; }
AccountDayTotals& MeterCore::DayForTest(int account) { return acct_.AccountDay[static_cast<std::size_t>(account)]; }

void MeterCore::SetOwnDialForTest(HRASCONN handle) {
  dial_.OwnDial = true;
  dial_.OwnRasHandle = handle;
}

void MeterCore::SetStartupDuration(double days) { times_.StartupDuration = days; }

void MeterCore::StartTimes(double start, double now) {
  times_.PhoneStart = core::TimeOf(start);
  times_.StartDate = core::DateOf(start);
  times_.LastTick = core::TimeOf(now);
  times_.TickDate = core::DateOf(now);
  times_.NetStart = times_.PhoneStart;
}

void MeterCore::ConnectionUpActions(bool withStatus) {
  conn_.NetConnected = true;
  conn_.Metering = true;
  conn_.MentionSeconds = 0;
  host_->Play(1);
  dial_.RedialCount = 0;
  conn_.WarningShown = false;
  if (withStatus) Texts.StatusText = Label(38);
}

// --- The tick ----------------------------------------------------------------

// What the step groups of one tick hand on to each other.
struct MeterCore::TickPass {
  RasListed listed;  // the listed dial-up connection
  std::string ip;    // this machine's address on the connection
  std::string serverIp;
  std::string key;        // the account of the present connection
  std::string entryName;  // its phone book entry (status text)
  bool enterNetUp = false;
  bool sampled = false;     // a counter sample of the present connection was taken
  bool rasDialing = false;  // a dial-up connection that is not up yet
  double now = 0;           // the online steps' clock reading
  long long moved = 0;      // bytes a second, both ways
};

void MeterCore::Tick() {
  TickPass pass;
  try {
    TickFindConnection(pass);
    TickDialAndChange(pass);
    // 15-16.
    conn_.WasPresent = conn_.ConnPresent;
    if (!conn_.ConnPresent) {
      OfflineSteps();
    } else {
      TickOnlineTimes(pass);
      TickOnlineStatus(pass);
      TickOnlineTraffic(pass);
      TickOnlineRecord(pass);
    }
  } catch (...) {
    platform::logError("monitor", "one-second tick failed: " + platform::currentExceptionText());
    host_->ShowPopupMessage(Label(50));
  }
  // 51.
  Texts.MiniBarHint = Texts.StatusText + " " + Texts.TrafficText;
  emit textsChanged();
}

// Steps 1-7: housekeeping, then which connection is present and its account.
void MeterCore::TickFindConnection(TickPass& p) {
  // 1-3. LAN housekeeping, popup and hint lifetimes.
  host_->LanHousekeeping();
  host_->TickPopupLife(acct_.Plan.messageDisplayTime);
  host_->TickHintLife();

  // 4. A listed dial-up connection or the monitor's own dial.
  p.listed = ActiveRasConnection();
  conn_.ConnPresent = p.listed.handle != 0 || dial_.OwnRasHandle != 0;

  // 5. The outside PPPoE client.
  if (!conn_.ConnPresent && EnterNet && EnterNet->installed()) {
    std::string interfaceIp;
    EnterNet->sampleInterface(traffic_.Sample, traffic_.Counters, &interfaceIp);
    p.ip = EnterNet->GetAdapterIP();
    if (!p.ip.empty())
      Texts.StatusText = EnterNet->GetConnectedProfile();
    else
      p.ip = interfaceIp;
    if (!p.ip.empty() && p.ip != "0.0.0.0") {
      if (!conn_.NetConnected) ConnectionUpActions();
      conn_.ConnPresent = true;
      p.enterNetUp = true;
      p.sampled = true;
    }
  }

  // 6. The account of a present connection.
  p.key = acct_.MeteredKey;
  if (conn_.ConnPresent) {
    p.entryName = p.listed.handle ? p.listed.entryName : (dial_.OwnRasHandle ? dial_.OwnEntryName : std::string());
    const std::string connName = p.listed.handle ? p.listed.entryName : core::Trim(acct_.CurrentConnection);
    const auto creds = core::GetAccountCredentials(connName, acct_.EnterNetAccounts, acct_.LocalNetAccounts);
    const std::string user = core::Trim(creds.userName);
    const std::string phone = core::Trim(creds.phoneNumber);
    p.key = user + "[" + phone + "]";
    if (!host_->CheckTimeLimitedPlan(p.key, core::Time())) {
      host_->ShowPopupMessage(lang_->TipsMain(27));
      host_->sbnhangupClick();
    }
    if (user != "*" && !phone.empty() && p.key != acct_.MeteredKey) LoadAccount(p.key);
  }

  // 7. The LAN client: the server's connection.
  if (!conn_.ConnPresent && LocalNet) {
    SampleCountingInterface(traffic_.Sample, traffic_.Counters);
    p.ip = LocalNet->GetLocalIP();
    Texts.StatusText = LocalNet->GetUserName();
    if (host_->LanServerOnline()) {
      if (!conn_.NetConnected) ConnectionUpActions();
      conn_.ConnPresent = true;
      p.sampled = true;
    }
  }
}

// Steps 8-14: dialing and tear-down, painting, and the connection's end or
// start.
void MeterCore::TickDialAndChange(const TickPass& p) {
  // 8. Auto dial and the dial schedule.
  if (!conn_.ConnPresent && conn_.PendingAutoDial) {
    host_->sbnconnectClick();
    conn_.PendingAutoDial = false;
  }
  host_->ScheduleCheck(conn_.ConnPresent, core::Now());

  // 9. The system lost the monitor's own connection.
  if (conn_.NetConnected && p.listed.handle == 0 && dial_.OwnRasHandle != 0) {
    HangUpRas(dial_.OwnRasHandle);
    dial_.OwnRasHandle = 0;
    conn_.DisconnectRequested = true;
    conn_.ConnPresent = false;
  }

  // 10. Tear-down, repeated every tick until the connection end resets it.
  if (conn_.DisconnectRequested) {
    conn_.ConnPresent = false;
    if (p.listed.handle != 0) {
      if (HangUpRas(p.listed.handle) == 0) dial_.OwnRasHandle = 0;
    } else if (dial_.OwnRasHandle != 0) {
      if (HangUpRas(dial_.OwnRasHandle) == 0) dial_.OwnRasHandle = 0;
    } else if (EnterNet && EnterNet->installed() && !EnterNet->GetConnectedProfile().empty()) {
      platform::WinExec("\"" + EnterNet->baseDir() + "app\\EnterNet.exe\" -d", 4 /* SW_SHOWNOACTIVATE */);
    }
    if (conn_.NetConnected) dial_.RedialPending = false;
  }

  // 11-12. Painting.
  if (!host_->MiniBarShown()) {
    host_->RepaintSpeed();
    host_->RepaintNumber();
  }
  host_->SetPainterOnline(conn_.ConnPresent);

  // 13. Connection end: the record is written by the handler; until the
  // totals hold it the month's figures keep it.
  if (conn_.WasPresent && !conn_.ConnPresent) {
    NoteEndedRecord();
    QMetaObject::invokeMethod(this, &MeterCore::OnConnectionEnded, Qt::QueuedConnection);
  }

  // 14. Connection start.
  if (conn_.ConnPresent && !conn_.WasPresent) {
    const double now = core::Now();
    double start = now;
    if (times_.StartupDuration > 0) {
      start = now - times_.StartupDuration;
      times_.StartupDuration = 0;
    }
    // The start date is the day of the start, so a connection found
    // running since before midnight keeps its true length.
    times_.PhoneStart = core::TimeOf(start);
    times_.StartDate = core::DateOf(start);
    times_.NetStart = times_.PhoneStart;
    times_.LastTick = core::TimeOf(now);
    times_.TickDate = core::DateOf(now);
    traffic_.ConnMB = 0;
    offlineShown_ = false;
  }
}

// Steps 17-23: the device, the clock, the addresses, and the phone and net
// times.
void MeterCore::TickOnlineTimes(TickPass& p) {
  // 17.
  if (conn_.DisconnectRequested) conn_.ConnPresent = false;
  acct_.MeteredKey = p.key;

  // 18. Device of the connection.
  if (p.listed.handle != 0 || dial_.OwnRasHandle != 0) {
    HRASCONN h = p.listed.handle ? p.listed.handle : dial_.OwnRasHandle;
    if (h == 0) h = ActiveRasConnection().handle;
    const RasConnState st = RasConnectState(h);
    DeviceName = st.deviceName;
    DeviceType = st.deviceType;
    p.rasDialing = st.state != platform::RASCS_Connected;
  } else if (p.enterNetUp) {
    DeviceName = "EnterNet";
    DeviceType = "PPPoE";
  }

  // 19. Times and addresses.
  p.now = core::Now();
  times_.LastTick = core::TimeOf(p.now);
  times_.TickDate = core::DateOf(p.now);
  if (p.listed.handle != 0) {
    std::string client = p.ip;
    p.serverIp = serverIp_;
    ProjectedAddresses(p.listed, client, p.serverIp);
    p.ip = client;
  }
  if (KeptClientIp.empty()) {
    if (!p.ip.empty()) {
      KeptClientIp = p.ip;
      KeptServerIp = p.serverIp;
    } else if (!p.rasDialing) {
      // A dial in progress has no address yet; the network card's is
      // not the connection's.
      p.ip = core::GetLocalIPText();
    }
  }
  serverIp_ = p.serverIp;
  if (host_->IsLanServer()) host_->LanSend("onnet", p.ip);
  Texts.IpText = p.ip;
  if (!LocalNet) Texts.ServerIpText = p.serverIp;

  // 20. An address means the line is up (unless the own dial's
  // notifications decide).
  if (!p.ip.empty()) {
    times_.IpTime = times_.LastTick;
    conn_.IpObtained = true;
    if (!dial_.OwnDial) {
      conn_.NetConnected = true;
      conn_.PhoneStarted = true;
      conn_.Metering = true;
    }
  }

  // 21-22. Net and phone start follow the clock until they begin.
  if (!conn_.NetConnected) {
    traffic_.IdleWarnCount = 0;
    traffic_.NoStreamWarnCount = 0;
    times_.NetStart =
        OffsetTime(times_.LastTick, acct_.Plan.netOffsetOn, acct_.Plan.netStartOffset, acct_.Plan.netOffsetUnit);
    conn_.DelayedHangupRunning = false;
  } else if (!conn_.PhoneStarted) {
    conn_.PhoneStarted = true;
  }
  if (!conn_.PhoneStarted) {
    times_.PhoneStart =
        OffsetTime(times_.LastTick, acct_.Plan.phoneOffsetOn, acct_.Plan.phoneStartOffset, acct_.Plan.phoneOffsetUnit);
    times_.StartDate = times_.TickDate;
    conn_.DelayedHangupRunning = false;
  }

  // 23. Elapsed times, from date and time together.
  Texts.PhoneTimeText = core::ElapsedText(times_.StartDate, times_.PhoneStart, times_.TickDate, times_.LastTick);
  Texts.NetTimeText = core::ElapsedText(times_.StartDate, times_.NetStart, times_.TickDate, times_.LastTick);
}

// Steps 24-28: the mini bar, news and programs of a new connection, and the
// status text.
void MeterCore::TickOnlineStatus(const TickPass& p) {
  // 24. A connection opens the mini bar.
  if (conn_.NetConnected && conn_.ShowOnConnect && Options.OnlineSHow) {
    conn_.ShowOnConnect = false;
    conn_.MiniBarMode = false;
    host_->ShowMainWindow();
    host_->SwitchToMiniBar();
  }

  // 25. News, 61 seconds after the net start and about every 600 s.
  const long long sinceNet =
      core::SecondsBetweenParts(times_.StartDate, times_.NetStart, times_.TickDate, times_.LastTick);
  if (conn_.NetConnected && conn_.NewsPending && sinceNet > 60) {
    conn_.NewsPending = false;
    if (!host_->NewsThreadRunning()) host_->StartNewsThread();
  }
  if (conn_.NetConnected && sinceNet % 600 == 0) conn_.NewsPending = true;

  // 26. Programs started with the connection.
  if (conn_.NetConnected && conn_.AutoRunPending && acct_.Plan.programCount > 0) RunAutoPrograms();

  // 27. Status text.
  if (conn_.NetConnected && conn_.Metering) {
    std::string name;
    bool haveName = true;
    if (!p.entryName.empty())
      name = p.entryName;
    else if (EnterNet && EnterNet->installed())
      name = EnterNet->GetConnectedProfile();
    else
      haveName = false;
    if (Options.chinese) {
      if (traffic_.IdleSeconds <= 5) {
        if (haveName) Texts.StatusText = name;
      } else {
        Texts.StatusText = Label(32) + std::to_string(traffic_.IdleSeconds) + Label(33);
        if (++traffic_.IdleWarnCount >= 50) {
          host_->Play(5);
          traffic_.IdleWarnCount = 0;
        }
      }
    } else if (haveName) {
      Texts.StatusText = name;
    }
  }

  // 28. No stream.
  if (conn_.NetConnected && conn_.Metering && traffic_.NoStreamSeconds > 59) {
    Texts.StatusText = Words[Word::kNoStream];
    if (++traffic_.NoStreamWarnCount >= 59) {
      host_->Play(6);
      traffic_.NoStreamWarnCount = 0;
    }
  }
}

// Steps 29-34: the counter sample, speeds, idle seconds, bytes and marks.
void MeterCore::TickOnlineTraffic(TickPass& p) {
  // 29. Counter sample of the dial-up connection.
  if (p.listed.handle != 0) {
    SampleRasTraffic(traffic_.Sample, DeviceName, p.listed.handle, traffic_.Counters);
    p.sampled = true;
  }
  if (p.sampled) TakeCounts();

  // 30. Speeds once per whole second.
  const double timeNow = core::TimeOf(p.now);
  if (timeNow < times_.SecondMark) times_.SecondMark = timeNow;
  if (secondOfDay(timeNow) > secondOfDay(times_.SecondMark)) {
    times_.SecondMark = timeNow;
    traffic_.RxSpeed =
        static_cast<std::int32_t>(std::llabs(static_cast<long long>(traffic_.RxCounter) - traffic_.RxLastCounter));
    traffic_.TxSpeed =
        static_cast<std::int32_t>(std::llabs(static_cast<long long>(traffic_.TxCounter) - traffic_.TxLastCounter));
    traffic_.RxLastCounter = traffic_.RxCounter;
    traffic_.TxLastCounter = traffic_.TxCounter;
    for (std::size_t i = traffic_.SpeedHistory.size() - 1; i > 0; --i)
      traffic_.SpeedHistory[i] = traffic_.SpeedHistory[i - 1];
    traffic_.SpeedHistory[0] = {std::min(traffic_.TxSpeed / 1000.0, Options.SpeedMax),
                                std::min(traffic_.RxSpeed / 1000.0, Options.SpeedMax)};
  }

  // 31. Idle and no-stream seconds.
  p.moved = static_cast<long long>(traffic_.RxSpeed) + traffic_.TxSpeed;
  if (p.moved > acct_.Plan.idleSpeed)
    traffic_.IdleSeconds = 0;
  else
    ++traffic_.IdleSeconds;
  if (p.moved == 0)
    ++traffic_.NoStreamSeconds;
  else
    traffic_.NoStreamSeconds = 0;

  // 32. Bytes of this connection.
  traffic_.RxConn = traffic_.RxTotal - traffic_.RxBase;
  traffic_.TxConn = traffic_.TxTotal - traffic_.TxBase;
  if (traffic_.Sample.lineSpeed > 0 && !p.ip.empty()) traffic_.LineSpeed = traffic_.Sample.lineSpeed;

  // 33. Activity marks.
  traffic_.ReceiveMark = traffic_.RxConn != traffic_.RxPrevConn ? 2 : 1;
  traffic_.SendMark = traffic_.TxConn != traffic_.TxPrevConn ? 1 : 2;
  const long long k = p.moved / 1000;
  if (k < 2)
    traffic_.SpeedClass = 3;
  else if (k <= 5)
    traffic_.SpeedClass = 2;
  else if (k <= 9999)
    traffic_.SpeedClass = 1;

  // 34. Line speed and speed pair.
  Texts.LineSpeedText = LineSpeedTextFor(traffic_.Sample.lineSpeed, Texts.LineSpeedText);
  Texts.SpeedPairText = Label(34) + core::KilobytesPerSecondText(traffic_.TxSpeed, 2) + "|" + Label(35) +
                        core::KilobytesPerSecondText(traffic_.RxSpeed, 2);
  traffic_.RxPrevConn = traffic_.RxConn;
  traffic_.TxPrevConn = traffic_.TxConn;
}

// Steps 35-41: mail, the running record and its recovery file, the
// reminder and the price of the running connection; then the texts (42-50).
void MeterCore::TickOnlineRecord(const TickPass& p) {
  // 35. Mail schedule.
  if (conn_.NetConnected && !p.ip.empty()) {
    if (core::SecondsBetween(core::Now(), times_.LastMailCheck) >= acct_.Plan.mailCheckInterval * 60LL) {
      times_.LastMailCheck = core::Now();
      if (acct_.Plan.mailAutoCheck) host_->CheckMailSilently();
    }
  }

  // 36. The running record.
  if (!HistoryWriterBusy && !conn_.DisconnectRequested) FillRunningRecord(p.ip, p.serverIp);

  // 37. Recovery file every TempRecTime + 1 ticks.
  if (conn_.Metering && conn_.TempSaveSeconds >= acct_.Plan.tempRecordInterval) {
    SaveRecoveryFile();
    conn_.TempSaveSeconds = 0;
  } else {
    ++conn_.TempSaveSeconds;
  }

  // 38. The priced item starts as a copy of the running record.
  if (Running) core::ConvertRecord(*Running, Item);

  // 39. Reminder.
  if (acct_.Plan.mentionOn && conn_.Metering) {
    if (conn_.MentionSeconds < acct_.Plan.mentionInterval * 60) {
      ++conn_.MentionSeconds;
    } else {
      conn_.MentionSeconds = 0;
      host_->ShowPopupMessage(Label(36) + "\r" + Label(37) + Texts.PhoneTimeText + "\r" + Label(38) +
                              Texts.NetTimeText);
    }
  }

  // 40-41. Price the running connection without committing the totals.
  int index = MeteredIndex();
  if (index < 0) index = 0;
  const long long phoneSeconds = core::HMSTextToSeconds(Texts.PhoneTimeText);
  if (conn_.NetConnected && Running) {
    // What the record will be charged, never going down while it runs.
    core::PriceRunningRecord(*Running, index, Item, acct_.Tariff, acct_.Specials, acct_.Holidays, acct_.Table);
    PhoneFee = Item.phoneFee;
    NetFee = Item.netFee;
    conn_.SecondsToNextUnit = static_cast<long long>(Item.phoneMinutes) * 60 - phoneSeconds;
  } else {
    PhoneFee = 0;
    NetFee = 0;
  }

  ComposeOnlineTexts(p.ip);
}

void MeterCore::TakeCounts() {
  if (traffic_.Sample.source == TrafficSource::kNone) return;  // nothing read: the counts stay
  if (!traffic_.Counting) {
    // The connection's first sample starts its counting in this source. A
    // dial-up connection's own statistics count its bytes from its start;
    // the other sources count more than this connection, so from now on.
    traffic_.Counting = true;
    traffic_.CountSource = traffic_.Sample.source;
    const bool own = traffic_.Sample.source == TrafficSource::kRasStatistics;
    traffic_.RxBase = own ? 0 : traffic_.Sample.totalReceived;
    traffic_.TxBase = own ? 0 : traffic_.Sample.totalSent;
    traffic_.RxLastCounter = own ? 0 : traffic_.Sample.received;
    traffic_.TxLastCounter = own ? 0 : traffic_.Sample.sent;
  } else if (traffic_.Sample.source != traffic_.CountSource) {
    return;  // another source's counts do not compare with this connection's
  }
  traffic_.RxTotal = traffic_.Sample.totalReceived;
  traffic_.TxTotal = traffic_.Sample.totalSent;
  if (traffic_.RxTotal < traffic_.RxBase) traffic_.RxBase = traffic_.RxTotal;
  if (traffic_.TxTotal < traffic_.TxBase) traffic_.TxBase = traffic_.TxTotal;
  traffic_.RxCounter = traffic_.Sample.received;
  traffic_.TxCounter = traffic_.Sample.sent;
}

void MeterCore::FillRunningRecord(const std::string& ip, const std::string& serverIp) {
  if (!Running) Running.emplace();
  core::TFeeRecord& r = *Running;
  r.startDate = times_.StartDate;
  r.dialTime = times_.PhoneStart;
  r.onlineTime = times_.NetStart;
  r.endDate = times_.TickDate;
  r.hangupTime = times_.LastTick;
  r.offlineTime = times_.LastTick;
  r.connected = 1;
  r.phoneDuration = platform::truncateToAnsiBytes(Texts.PhoneTimeText, core::kFeeDurationMax);
  r.accountName = platform::truncateToAnsiBytes(acct_.MeteredKey, core::kFeeAccountMax);
  r.bytesReceived = traffic_.RxConn;
  r.bytesSent = traffic_.TxConn;
  r.lineSpeed = traffic_.LineSpeed;
  r.serverAddress = platform::truncateToAnsiBytes(KeptClientIp.empty() ? serverIp : KeptServerIp, core::kFeeAddressMax);
  r.localAddress = platform::truncateToAnsiBytes(KeptClientIp.empty() ? ip : KeptClientIp, core::kFeeAddressMax);
}

void MeterCore::RunAutoPrograms() {
  conn_.AutoRunPending = false;
  try {
    for (int i = 0; i < acct_.Plan.programCount && i < core::kMaxPrograms; ++i) {
      const core::TProgramEntry& p = acct_.Plan.programs[static_cast<std::size_t>(i)];
      if (!p.start) continue;
      if (platform::startsWithNoCase(p.path, "http://") || platform::startsWithNoCase(p.path, "ftp://")) {
        if (!platform::ShellExecuteA("open", "IEXPLORE.EXE", p.path, "", platform::SW_SHOWNORMAL))
          host_->ShowPopupMessage(Label(2) + "\r" + p.path);
        continue;
      }
      auto& proc = AutoRunProcesses[static_cast<std::size_t>(i)];
      if (proc.pid != 0) continue;
      // The stored path is a directory and a file name; the program starts
      // in its own directory.
      std::string path = p.path;
      for (char& c : path)
        if (c == '\\') c = '/';
      const auto slash = path.find_last_of('/');
      const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
      const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
      const std::string commandLine = "\"" + (dir.empty() ? file : dir + "/" + file) + "\"";
      platform::PROCESS_INFORMATION info;
      if (platform::CreateProcessA(commandLine, dir, &info) && info.pid != 0)
        proc = info;
      else
        host_->ShowPopupMessage(Label(2) + "\r" + p.path);
    }
  } catch (...) {
    platform::logError("monitor", "starting the connection's programs failed: " + platform::currentExceptionText());
    host_->ShowPopupMessage(Label(31));
  }
}

void MeterCore::ComposeOnlineTexts(const std::string& ip) {
  DisplayTexts& t = Texts;
  const long double phone = PhoneFee, net = NetFee;
  const long long phoneSeconds = core::HMSTextToSeconds(t.PhoneTimeText);

  // 42. Fees, totals and traffic.
  t.CallFeeText = MoneyText(phone);
  t.NetFeeText = MoneyText(net);
  t.ConnFeeText = MoneyText(phone + net);
  t.ConnTimeText = t.NetTimeText;
  // The running connection counts as the record it will be: its online
  // time and its bytes, added to the totals of the records.
  const std::int64_t online = Running ? core::RecordOnlineSeconds(*Running) : 0;
  const std::int64_t bytes = static_cast<std::int64_t>(traffic_.RxConn) + traffic_.TxConn;
  const RunningTotals totals = TotalsWith(phone + net, online, bytes);
  t.MonthFeeText = MoneyText(totals.monthFee);
  t.DayFeeText = FloatToStrFixed(totals.dayFee, 4, 2);
  t.MonthTimeText = core::SecondsToHHMMSS(totals.monthSeconds);
  t.DayTimeText = core::SecondsToHHMMSS(totals.daySeconds);
  traffic_.ConnMB = static_cast<double>(bytes) / static_cast<double>(core::kBytesPerMB);
  t.ConnTrafficText = core::MegabytesText(bytes);
  t.MonthTrafficText = core::MegabytesText(totals.monthBytes);
  t.DayTrafficText = core::MegabytesText(totals.dayBytes);

  // 43. The outside tiny window.
  if (host_->WindowExists("TfrmTimer")) {
    settings::WriteValue(settings::root::current_value, TinyWindowSummary(Options.chinese, t));
    host_->PostToWindow("TfrmTimer", 1824);
  }

  // 44. Tray tip.
  // The month's traffic of every account, as the month's fee and time.
  t.TrayTip = Label(39) + t.MonthFeeText + Label(40) + t.MonthTimeText + "\r" + Label(41) + t.DayFeeText + Label(42) +
              t.DayTimeText + "\r" +
              Words(Word::kTotalTraffic, {core::AmountInUnit(totals.monthBytes, core::kBytesPerMB)});
  t.TrayTip = WithTrayForecast(t.TrayTip, acct_.Forecast.get(), lang_);

  // 45. Tray icon.
  if (conn_.NetConnected && conn_.Metering) {
    int image = 0;
    if (host_->TrayIconMode() == 0) {
      image = traffic_.IdleSeconds < 6 ? traffic_.ReceiveMark : 0;
    } else {
      double unit = Options.SpeedMax / 6.0;
      if (unit <= 0) unit = 1;
      auto level = [&](double speed) {
        int l = static_cast<int>(speed / unit);
        l = std::min(l, 5);
        if (speed > 0 && l < 1) l = 1;
        return std::max(l, 0);
      };
      image = host_->TrafficLightImage(level(traffic_.SpeedHistory[0].first), level(traffic_.SpeedHistory[0].second));
    }
    host_->ModifyTray(t.TrayTip, true, image);
  } else if (conn_.DialingAnimation) {
    conn_.AnimationFrame = std::min(conn_.AnimationFrame, 15) - 1;
    if (conn_.AnimationFrame < 11) conn_.AnimationFrame = 14;
    host_->ModifyTray("Now Dialing...", true, conn_.AnimationFrame);
  }

  // 46-47.
  if (host_->MiniBarShown()) host_->RePaintMiniStatus();
  host_->TickPlanChecks();

  // 48. What is left of the plan.
  ComposePlanTexts(phone, net, phoneSeconds);
  t.TotalSpeedText = core::KilobytesPerSecondText(static_cast<long double>(traffic_.RxSpeed) + traffic_.TxSpeed, 1);
  t.UpSpeedText = "↑" + core::KilobytesPerSecondText(traffic_.TxSpeed, 1);
  t.DownSpeedText = "↓" + core::KilobytesPerSecondText(traffic_.RxSpeed, 1);

  // 49.
  t.StatusLine = StatusLineFor(Options.DispMsgStat, t, Words);

  // 50. Traffic text and the plan-limit checks.
  if (!ip.empty()) {
    if (conn_.NetConnected)
      t.TrafficText = Label(48) + ":" + TrafficAmountText(traffic_.TxConn) + ";" + Label(49) + ":" +
                      TrafficAmountText(traffic_.RxConn);
    host_->TickPlanLimits();
  }
}

RunningTotals MeterCore::TotalsWith(long double connectionFee, std::int64_t onlineSeconds,
                                    std::int64_t connectionBytes) const {
  const SuiteTotals suite = SuiteWithEnded();
  RunningTotals r;
  r.monthFee = suite.monthFee + connectionFee;
  r.dayFee = suite.dayFee + connectionFee;
  r.monthSeconds = suite.monthSeconds + onlineSeconds;
  r.daySeconds = suite.daySeconds + onlineSeconds;
  r.monthBytes = suite.monthBytes + connectionBytes;
  r.dayBytes = suite.dayBytes + connectionBytes;
  return r;
}

PlanRemaining MeterCore::RemainingWith(long double phone, long double net, long long phoneSeconds) const {
  const int index = MeteredIndex() < 0 ? 0 : MeteredIndex();
  const auto i = static_cast<std::size_t>(index);
  const AccountDayTotals& day = acct_.AccountDay[i];
  const long long monthMinutes =
      static_cast<long long>(acct_.Table.slot[i].monthPhoneMinutes) + acct_.Table.slot[i].carrySeconds / 60;
  PlanRemaining r;
  r.connFee = acct_.Plan.connFeeLimit - phone - net;
  r.connSeconds = acct_.Plan.connTimeLimit * 60LL - phoneSeconds;
  r.dayFee = acct_.Plan.dayFeeLimit - day.fee - phone - net;
  r.daySeconds = acct_.Plan.dayTimeLimit * 60LL - day.seconds - phoneSeconds;
  r.monthFee = acct_.Plan.monthFeeLimit -
               (acct_.Table.slot[i].monthPhoneFee + acct_.Table.slot[i].monthNetFee + acct_.Table.slot[i].carryFee) -
               phone - net;
  r.monthSeconds = (acct_.Plan.monthTimeLimit - monthMinutes) * 60 - phoneSeconds;
  for (int p = 0; p < 3; ++p)
    if (acct_.Tariff.packageOn[static_cast<std::size_t>(p)])
      r.packageHours = std::max<long long>(r.packageHours, acct_.Tariff.packageHours[static_cast<std::size_t>(p)]);
  // Used is what the package counts: the network seconds of the account's
  // billing period (with the time before metering) and those the running
  // connection is charged so far; left is the package less that, so the
  // two always add up to the package.
  r.packageUsedSeconds = acct_.Table.slot[i].monthNetSeconds + acct_.Table.slot[i].carrySeconds +
                         (conn_.NetConnected && Running ? static_cast<long long>(Item.netSeconds) : 0);
  r.packageSeconds = r.packageHours * 3600 - r.packageUsedSeconds;
  return r;
}

void MeterCore::ComposePlanTexts(long double phone, long double net, long long phoneSeconds) {
  DisplayTexts& t = Texts;
  const int index = MeteredIndex() < 0 ? 0 : MeteredIndex();
  const PlanRemaining left = RemainingWith(phone, net, phoneSeconds);
  // A limit that is not switched on has nothing left to show (empty).
  const std::string none;
  const core::TUserSetPlan& plan = acct_.Plan;
  t.NowFeeLeftText = plan.connFeeLimitOn ? MoneyText(left.connFee) : none;
  t.NowTimeLeftText = plan.connTimeLimitOn ? SignedHMS(left.connSeconds) : none;
  t.DayFeeLeftText = plan.dayFeeLimitOn ? MoneyText(left.dayFee) : none;
  t.DayTimeLeftText = plan.dayTimeLimitOn ? SignedHMS(left.daySeconds) : none;
  t.MonthFeeLeftText = plan.monthFeeLimitOn ? MoneyText(left.monthFee) : none;
  t.MonthTimeLeftText = plan.monthTimeLimitOn ? SignedHMS(left.monthSeconds) : none;
  t.PackageTimeText = core::MinutesToHHMM(left.packageHours * 60);
  t.PackageUsedText = SignedHMS(left.packageUsedSeconds);
  t.PackageLeftText = SignedHMS(left.packageSeconds);
  t.ForecastText = PlanForecastText(acct_.Forecast.get(), index, acct_.Plan, acct_.Tariff, lang_);
}

void MeterCore::ShowOffline() {
  offlineShown_ = true;
  // Nothing counts until the next connection's first sample.
  traffic_.Counting = false;
  traffic_.CountSource = TrafficSource::kNone;
  traffic_.RxSpeed = traffic_.TxSpeed = 0;
  traffic_.SpeedHistory = {};
  DisplayTexts& t = Texts;
  // The entry name of a connection that was up goes; the state text of a
  // dial that came to nothing stays, it tells why.
  if (conn_.NetConnected) t.StatusText.clear();
  t.TrafficText.clear();
  t.IpText = core::GetLocalIPText();  // this machine's own address
  t.ServerIpText.clear();
  t.LineSpeedText = "0";
  t.SpeedPairText = Label(34) + FixedText(0, 2) + "|" + Label(35) + FixedText(0, 2);
  t.UpSpeedText = "↑" + FixedText(0, 1);
  t.DownSpeedText = "↓" + FixedText(0, 1);
  t.TotalSpeedText = FixedText(0, 1);
  t.PhoneTimeText = t.NetTimeText = t.ConnTimeText = "00:00:00";
  t.CallFeeText = t.NetFeeText = t.ConnFeeText = "0.00";
  t.ConnTrafficText = "0.00MB";
}

void MeterCore::OfflineSteps() {
  if (!offlineShown_) ShowOffline();
  // O1.
  conn_.DelayedHangupRunning = false;
  conn_.Metering = false;
  conn_.MentionSeconds = 0;
  conn_.DialingAnimation = true;
  times_.LastMailCheck = core::Now();
  // O2, and the status line of those totals (no connection: its figures are 0).
  ComposeOfflineFigures();
  Texts.StatusLine = StatusLineFor(Options.DispMsgStat, Texts, Words);
  // O3.
  if (acct_.Table.count != PaintedAccountCount && !host_->MiniBarShown()) {
    PaintedAccountCount = acct_.Table.count;
    host_->RepaintNumber();
  }
  // O4-O6.
  host_->ModifyTray(Texts.StatusLine, true, 0);
  if (dial_.RedialPending) host_->RedialStep();
  if (host_->IsLanServer()) host_->LanSend("offnet", "");
}

void MeterCore::ComposeOfflineFigures() {
  const core::TUserSetPlan& plan = acct_.Plan;
  OfflineFigures now;
  now.totals = TotalsWith(0, 0, 0);
  now.left = RemainingWith(0, 0, 0);
  now.limitsOn = {plan.connFeeLimitOn, plan.connTimeLimitOn, plan.dayFeeLimitOn,
                  plan.dayTimeLimitOn, plan.monthFeeLimitOn, plan.monthTimeLimitOn};
  const std::array<std::string*, 15> texts = offlineFigureTexts(Texts);
  // The same figures give the same texts: they stand while nothing else
  // wrote them. The forecast's words are the language's, so it is always
  // made (usually nothing: no month limit or package).
  const OfflineFigures* last = offlineFigures_.get();
  bool same = last && sameTotals(last->totals, now.totals) && sameRemaining(last->left, now.left) &&
              last->limitsOn == now.limitsOn;
  for (std::size_t i = 0; same && i < texts.size(); ++i) same = *texts[i] == last->texts[i];
  if (same) {
    const int index = MeteredIndex() < 0 ? 0 : MeteredIndex();
    Texts.ForecastText = PlanForecastText(acct_.Forecast.get(), index, plan, acct_.Tariff, lang_);
    return;
  }
  ApplyTotalsTexts();
  ComposePlanTexts(0, 0, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) now.texts[i] = *texts[i];
  offlineFigures_ = std::make_unique<OfflineFigures>(std::move(now));
}

void MeterCore::ApplyTotalsTexts() {
  const RunningTotals t = TotalsWith(0, 0, 0);
  Texts.MonthFeeText = MoneyText(t.monthFee);
  Texts.DayFeeText = MoneyText(t.dayFee);
  Texts.MonthTimeText = core::SecondsToHHMMSS(t.monthSeconds);
  Texts.DayTimeText = core::SecondsToHHMMSS(t.daySeconds);
  Texts.MonthTrafficText = core::MegabytesText(t.monthBytes);
  Texts.DayTrafficText = core::MegabytesText(t.dayBytes);
}

SuiteTotals MeterCore::SuiteWithEnded() const {
  SuiteTotals t = acct_.Suite;
  if (!Ended.active) return t;
  t.monthFee += Ended.fee;
  t.monthSeconds += Ended.seconds;
  t.monthBytes += Ended.bytes;
  if (Ended.today) {
    t.dayFee += Ended.fee;
    t.daySeconds += Ended.seconds;
    t.dayBytes += Ended.bytes;
  }
  return t;
}

// --- Recovery file -------------------------------------------------------------

void MeterCore::SaveRecoveryFile() {
  // Until the earlier records are stored, the recovery file keeps the first.
  while (!Unwritten.empty()) {
    if (core::AppendRecoveredFeeRecord(core::FeeDirectory(), Unwritten.front()) == core::AppendResult::kFailed) return;
    Unwritten.erase(Unwritten.begin());
  }
  if (Running) monitor::SaveRecoveryFile(*Running);
}

void MeterCore::OnDeleteRecoveryFile() {
  if (!Unwritten.empty()) return;  // it holds the only copy of that record
  if (platform::fileExists(RecoveryFilePath())) DeleteRecoveryFile();
}

void MeterCore::RecoverUnfinishedConnection(double runningStart) {
  bool keep = false;
  try {
    const auto found = ReadRecoveryFile();
    if (found) {
      const core::TFeeRecord& r = found->record;
      const double end = r.endDate + r.hangupTime;
      if (end < runningStart && found->xmitPresent) {
        auto date = [](double d) { return core::DateToYMDText(d); };
        auto time = [](double t) { return core::TimeToHMSText(t); };
        const std::string text = Label(136) + "\r" + Label(137) + "\r" + Label(138) + "\r" + Label(139) +
                                 date(r.startDate) + Label(140) + date(r.endDate) + "\r" + Label(141) +
                                 time(r.dialTime) + Label(142) + time(r.hangupTime) + "\r" + Label(143) +
                                 time(r.onlineTime) + Label(144) + time(r.offlineTime) + "\r" + Label(145) +
                                 std::to_string(r.bytesReceived) + Label(146) + std::to_string(r.bytesSent) + "\r" +
                                 Label(147) + std::to_string(r.lineSpeed) + Label(148) + r.accountName + "\r" +
                                 Label(149) + r.serverAddress + Label(150) + r.localAddress + Label(151);
        if (host_->AskYesNo(Label(152), text)) {
          BusyHold hold(RecordFilesBusy);
          platform::makeDirectories(core::FeeDirectory());
          // A settlement since the crash may have moved the connection into a
          // month file: it is looked for wherever it may be now.
          if (core::AppendRecoveredFeeRecord(core::FeeDirectory(), r) == core::AppendResult::kFailed) {
            host_->ShowPopupMessage(std::string(core::kAppendFailedText));
            keep = true;  // offered again at the next start
          }
        }
      }
    }
  } catch (...) {
    platform::logError("monitor", "recovering the unfinished connection failed: " + platform::currentExceptionText());
  }
  if (!keep) DeleteRecoveryFile();
}

// --- Connection end ------------------------------------------------------------

void MeterCore::StartThread(kit::Job work) {
  ++activeThreads_;
  records_.start(std::move(work));
}

void MeterCore::NoteEndedRecord() {
  Ended = {};
  if (!Running) return;
  const core::TFeeRecord& record = *Running;
  // Priced as the totals will price it once they hold it.
  core::TFeeItem item;
  core::ConvertRecord(record, item);
  int index = MeteredIndex();
  if (index < 0) index = 0;
  bool exhausted = acct_.Table.slot[static_cast<std::size_t>(index)].packageExhausted;
  core::PriceRecord(record, index, item, /*restore=*/true, acct_.Tariff, acct_.Specials, acct_.Holidays, exhausted,
                    acct_.Table);
  Ended.fee = item.totalFee;
  Ended.seconds = core::RecordOnlineSeconds(record);
  Ended.bytes = core::RecordBytes(record);
  Ended.today = record.startDate == core::Today();
  Ended.active = true;
}

void MeterCore::OnConnectionEnded() {
  if (!Running) {
    // Nothing was metered (the connection was torn down before its first
    // record): reset the connection state all the same, or the next
    // connection would be torn down at once.
    HistoryWriterBusy = true;
    OnlineOver();
    return;
  }
  HistoryWriterBusy = true;
  const core::TFeeRecord record = *Running;
  const bool skip = dial_.LineBusy || dial_.NoDialTone ||
                    (acct_.Plan.phoneTimeSource && (record.bytesReceived == 0 || record.bytesSent == 0));
  const std::string path = core::FeeFilePath(core::FeeDirectory(), core::kThisMonFile);
  // The month's figures keep the record until the totals hold it.
  if (skip) Ended = {};
  // TWriteToHistory.
  StartThread([this, record, skip, path](const kit::StopFlag&) {
    bool failed = false;
    {
      BusyHold hold(RecordFilesBusy);
      if (!skip) {
        platform::makeDirectories(core::FeeDirectory());
        failed = core::AppendFeeRecord(path, record) == core::AppendResult::kFailed;
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, failed, record] {
          --activeThreads_;
          if (failed) {
            // The record stays in the recovery file, as complete as it is
            // now, and the next start offers it again (a failed rewrite
            // leaves the last saved copy in place). A file that already
            // holds an earlier unwritten record keeps that one.
            if (Unwritten.empty()) monitor::SaveRecoveryFile(record);
            Unwritten.push_back(record);
            host_->ShowPopupMessage(std::string(core::kAppendFailedText));
            Ended = {};
          } else {
            Ended.written = Ended.active;
          }
          OnlineOver(/*keepRecoveryFile=*/failed);
        },
        Qt::QueuedConnection);
  });
}

void MeterCore::OnlineOver(bool keepRecoveryFile) {
  try {
    // 1. The recovery file goes (message WM_USER+101), unless it holds the
    // only copy of a record that could not be written.
    if (!keepRecoveryFile) QMetaObject::invokeMethod(this, &MeterCore::OnDeleteRecoveryFile, Qt::QueuedConnection);
    // 2. Modem logs of this connection.
    if (acct_.Plan.readModemLogs) core::DeleteModemLogs(core::IsWin9xSystem());
    // 3.
    Running.reset();
    conn_.IpObtained = false;
    traffic_.RxBase = traffic_.RxTotal;
    traffic_.TxBase = traffic_.TxTotal;
    traffic_.RxConn = traffic_.TxConn = traffic_.RxPrevConn = traffic_.TxPrevConn = 0;
    KeptClientIp.clear();
    KeptServerIp.clear();
    dial_.LineBusy = dial_.NoCarrier = dial_.NoDialTone = dial_.UserDisconnected = false;
    dial_.OwnDial = false;
    // 4.
    const double now = core::Now();
    times_.PhoneStart = core::TimeOf(now);
    times_.StartDate = core::DateOf(now);
    times_.TickDate = times_.StartDate;
    dial_.LastDisconnectSecond = secondOfDay(now);
    times_.NetStart = times_.LastTick = times_.PhoneStart;
    // 5.
    conn_.DisconnectRequested = false;
    conn_.PhoneStarted = false;
    conn_.NetConnected = false;
    conn_.ShowOnConnect = true;
    traffic_.IdleSeconds = 0;
    traffic_.NoStreamSeconds = 0;
    // 6-7.
    host_->Play(2);
    StartReadTotals();
    // 8. Programs that end with the connection.
    for (int i = 0; i < acct_.Plan.programCount && i < core::kMaxPrograms; ++i) {
      const auto& p = acct_.Plan.programs[static_cast<std::size_t>(i)];
      auto& proc = AutoRunProcesses[static_cast<std::size_t>(i)];
      if (p.start && p.close && proc.pid != 0 && platform::TerminateProcess(proc, 0)) proc = {};
    }
  } catch (...) {
    platform::logError("monitor", "ending the connection failed part-way: " + platform::currentExceptionText());
  }
  // 9.
  if (host_->IsLanServer()) host_->LanSend("offnet", "");
  host_->CloseSiblingWindows();
  HistoryWriterBusy = false;
  host_->ConnectionOver();
  if (Options.OnlineSHow) {
    conn_.ShowOnConnect = true;
    host_->HideToTray();
  }
  host_->SetPainterOnline(false);
  traffic_.ReceiveMark = traffic_.SendMark = traffic_.SpeedClass = 2;
  conn_.AutoRunPending = true;
  conn_.NewsPending = true;
  Texts.ConnFeeText = "0.00";
  Texts.ConnTimeText = "00:00:00";
  emit textsChanged();
  if (settings::ReadValue(settings::root::OfflineShutDown)) host_->CloseMainWindow();
}

// --- Totals --------------------------------------------------------------------

void MeterCore::LoadSpecialLists() {
  acct_.Specials.clear();
  acct_.Holidays.clear();
  core::LoadSpecialLists(acct_.Holidays, acct_.Specials, Label(58), Label(59));
}

void MeterCore::StartReadTotals() {
  TotalsRequest request;
  request.accounts = acct_.Table;
  request.accountNames = acct_.AccountNames;
  request.defaultAccount = core::GetDefaultAccount();
  request.specials = acct_.Specials;
  request.holidays = acct_.Holidays;
  request.feeDir = core::FeeDirectory();
  request.today = core::Today();
  request.now = core::Now();
  request.checkpoint = totalsCheckpoint_;
  // A read begun now holds the ended connection's record when it is written.
  const bool holdsEnded = Ended.written;
  // TReadTotalRec.
  StartThread([this, request, holdsEnded](const kit::StopFlag& stop) {
    TotalsResult result;
    {
      BusyHold hold(RecordFilesBusy);
      result = ReadTotals(request, &stop);
    }
    QMetaObject::invokeMethod(
        this,
        [this, result, holdsEnded] {
          --activeThreads_;
          if (holdsEnded) Ended = {};
          ReadTotalThreadOver(result);
        },
        Qt::QueuedConnection);
  });
}

void MeterCore::ReadTotalThreadOver(const TotalsResult& result) {
  for (std::size_t i = 0; i < result.failedFiles.size(); ++i) host_->ShowPopupMessage(Label(97));
  // The reader worked on a copy of the table: take over its totals.
  const int count = std::clamp(acct_.Table.count, 0, core::kMaxAccounts);
  for (int n = 0; n < count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    acct_.Table.slot[i].monthPhoneFee = result.accounts.slot[i].monthPhoneFee;
    acct_.Table.slot[i].monthNetFee = result.accounts.slot[i].monthNetFee;
    acct_.Table.slot[i].monthPhoneMinutes = result.accounts.slot[i].monthPhoneMinutes;
    acct_.Table.slot[i].monthNetSeconds = result.accounts.slot[i].monthNetSeconds;
    acct_.Table.slot[i].carryFee = result.accounts.slot[i].carryFee;
    acct_.Table.slot[i].carrySeconds = result.accounts.slot[i].carrySeconds;
    acct_.Table.slot[i].monthOnlineSeconds = result.accounts.slot[i].monthOnlineSeconds;
    acct_.Table.slot[i].monthTotalFee = result.accounts.slot[i].monthTotalFee;
    acct_.Table.slot[i].monthTraffic = result.accounts.slot[i].monthTraffic;
    acct_.Table.slot[i].lastEnd = result.accounts.slot[i].lastEnd;
    acct_.Table.slot[i].recordCount = result.accounts.slot[i].recordCount;
  }
  acct_.AccountDay = result.day;
  acct_.Suite = result.suite;
  totalsCheckpoint_ = result.checkpoint;
  acct_.Forecast = result.forecast;
  // 1.
  ApplyTotalsTexts();
  // 2.
  host_->RePaintMiniStatus();
  host_->RepaintNumber();
  // 3. Last-dial status of the current connection.
  std::string status;
  const auto it = std::find(acct_.ConnectionNames.begin(), acct_.ConnectionNames.end(), acct_.CurrentConnection);
  if (it != acct_.ConnectionNames.end()) {
    const auto i = static_cast<std::size_t>(it - acct_.ConnectionNames.begin());
    // Without a recorded connection the end is 0, which would read as
    // 1899-12-30: the status stays empty until the first connection ends.
    if (i < static_cast<std::size_t>(core::kMaxAccounts) && !acct_.Table.slot[i].accountName.empty() &&
        acct_.Table.slot[i].lastEnd != 0) {
      const double last = acct_.Table.slot[i].lastEnd;
      status = Words(Word::kLastDial, {core::DateToYMDText(last) + " " + core::TimeToHMSText(last),
                                       std::to_string(acct_.AccountDay[i].connections)});
    }
  }
  Texts.LastDialStatus = status;
  settings::WriteValue(settings::root::LastDialStatus, status);
  // 4.
  WaitingForConnectionEnd = false;
  emit textsChanged();
}

}  // namespace tarrivo::monitor
