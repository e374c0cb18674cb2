#include "monitor/meter/meter.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/records/modemlog.h"
#include "core/records/settle.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/byteunits.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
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

struct MeterCore::OnlineNumberTexts {
  KeptNumberText callFee, netFee, connFee, monthFee, dayFee;
  KeptNumberText connTraffic, monthTraffic, dayTraffic, monthTrafficTip;
  KeptNumberText txSpeedPair, rxSpeedPair, totalSpeed, upSpeed, downSpeed;
};

MeterCore::OnlineNumberTexts& MeterCore::NumberTexts() {
  if (!numberTexts_) numberTexts_ = std::make_unique<OnlineNumberTexts>();
  return *numberTexts_;
}

namespace {

// Formats of the kept number texts.
std::string megabytes(long double bytes) { return core::MegabytesText(static_cast<std::int64_t>(bytes)); }
std::string monthBytes(long double bytes) {
  return core::AmountInUnit(static_cast<std::int64_t>(bytes), core::kBytesPerMB);
}
std::string dayFee(long double fee) { return FloatToStrFixed(fee, 4, 2); }
std::string speed2(long double bytesPerSecond) { return core::KilobytesPerSecondText(bytesPerSecond, 2); }
std::string speed1(long double bytesPerSecond) { return core::KilobytesPerSecondText(bytesPerSecond, 1); }

// The texts ApplyTotalsTexts and ComposePlanTexts write, but the forecast.
std::array<std::string*, 15> offlineFigureTexts(DisplayTexts& t) {
  return {&t.MonthFeeText,     &t.DayFeeText,        &t.MonthTimeText,   &t.DayTimeText,     &t.MonthTrafficText,
          &t.DayTrafficText,   &t.NowFeeLeftText,    &t.NowTimeLeftText, &t.DayFeeLeftText,  &t.DayTimeLeftText,
          &t.MonthFeeLeftText, &t.MonthTimeLeftText, &t.PackageTimeText, &t.PackageUsedText, &t.PackageLeftText};
}

}  // namespace

MeterCore::MeterCore(MeterHost* host, const core::TLanguage* language, QObject* parent)
    : QObject(parent), host_(host ? host : &defaultHost_), lang_(language ? language : &noLanguage_) {
  times_.Reset(core::Now());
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
    conn_.DisconnectNotified();
    dial_.Disconnected(secondOfDay(core::Now()));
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

  const std::string stateText = RasStateName(state, display_.Options.chinese);
  display_.Texts.StatusText = stateText;
  host_->AppendDialLog("\r " + core::TimeToHMSText(core::Time()) + " " + stateText + "... ");
  if (display_.Texts.TrafficText.find("[-") != std::string::npos)
    host_->AppendDialLog("\r  " + display_.Texts.TrafficText + " ");
  if (host_->MainWindowVisible() && !host_->MiniBarShown()) host_->RepaintNumber();
  if (host_->LanWindowExists()) host_->LanSend("msg", stateText);
  emit textsChanged();
}

void MeterCore::ConnectionUpActions(bool withStatus) {
  conn_.Up();
  host_->Play(1);
  dial_.ResetRedialCount();
  if (withStatus) display_.Texts.StatusText = Label(38);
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
  display_.Texts.MiniBarHint = display_.Texts.StatusText + " " + display_.Texts.TrafficText;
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
  if (!conn_.ConnPresent && enterNet_ && enterNet_->installed()) {
    std::string interfaceIp;
    enterNet_->sampleInterface(traffic_.Sample, traffic_.Counters, &interfaceIp);
    p.ip = enterNet_->GetAdapterIP();
    if (!p.ip.empty())
      display_.Texts.StatusText = enterNet_->GetConnectedProfile();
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
    const auto creds = core::GetAccountIdentity(connName, acct_.EnterNetAccounts, acct_.LocalNetAccounts);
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
  if (!conn_.ConnPresent && localNet_) {
    SampleCountingInterface(traffic_.Sample, traffic_.Counters);
    p.ip = localNet_->GetLocalIP();
    display_.Texts.StatusText = localNet_->GetUserName();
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
    } else if (enterNet_ && enterNet_->installed() && !enterNet_->GetConnectedProfile().empty()) {
      platform::WinExec("\"" + enterNet_->baseDir() + "app\\EnterNet.exe\" -d", 4 /* SW_SHOWNOACTIVATE */);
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
    record_.DeviceName = st.deviceName;
    record_.DeviceType = st.deviceType;
    p.rasDialing = st.state != platform::RASCS_Connected;
  } else if (p.enterNetUp) {
    record_.DeviceName = "EnterNet";
    record_.DeviceType = "PPPoE";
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
  if (record_.KeptClientIp.empty()) {
    if (!p.ip.empty()) {
      record_.KeptClientIp = p.ip;
      record_.KeptServerIp = p.serverIp;
    } else if (!p.rasDialing) {
      // A dial in progress has no address yet; the network card's is
      // not the connection's.
      p.ip = core::GetLocalIPText();
    }
  }
  serverIp_ = p.serverIp;
  if (host_->IsLanServer()) host_->LanSend("onnet", p.ip);
  display_.Texts.IpText = p.ip;
  if (!localNet_) display_.Texts.ServerIpText = p.serverIp;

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
  display_.Texts.PhoneTimeText =
      core::ElapsedText(times_.StartDate, times_.PhoneStart, times_.TickDate, times_.LastTick);
  display_.Texts.NetTimeText = core::ElapsedText(times_.StartDate, times_.NetStart, times_.TickDate, times_.LastTick);
}

// Steps 24-28: the mini bar, news and programs of a new connection, and the
// status text.
void MeterCore::TickOnlineStatus(const TickPass& p) {
  // 24. A connection opens the mini bar.
  if (conn_.NetConnected && conn_.ShowOnConnect && display_.Options.OnlineSHow) {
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
    else if (enterNet_ && enterNet_->installed())
      name = enterNet_->GetConnectedProfile();
    else
      haveName = false;
    if (display_.Options.chinese) {
      if (traffic_.IdleSeconds <= 5) {
        if (haveName) display_.Texts.StatusText = name;
      } else {
        display_.Texts.StatusText = Label(32) + std::to_string(traffic_.IdleSeconds) + Label(33);
        if (++traffic_.IdleWarnCount >= 50) {
          host_->Play(5);
          traffic_.IdleWarnCount = 0;
        }
      }
    } else if (haveName) {
      display_.Texts.StatusText = name;
    }
  }

  // 28. No stream.
  if (conn_.NetConnected && conn_.Metering && traffic_.NoStreamSeconds > 59) {
    display_.Texts.StatusText = display_.Words[Word::kNoStream];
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
    SampleRasTraffic(traffic_.Sample, record_.DeviceName, p.listed.handle, traffic_.Counters);
    p.sampled = true;
  }
  if (p.sampled) traffic_.TakeCounts();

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
    traffic_.SpeedHistory[0] = {std::min(traffic_.TxSpeed / 1000.0, display_.Options.SpeedMax),
                                std::min(traffic_.RxSpeed / 1000.0, display_.Options.SpeedMax)};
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
  display_.Texts.LineSpeedText = LineSpeedTextFor(traffic_.Sample.lineSpeed, display_.Texts.LineSpeedText);
  OnlineNumberTexts& kept = NumberTexts();
  display_.Texts.SpeedPairText = Label(34) + kept.txSpeedPair.Of(traffic_.TxSpeed, speed2) + "|" + Label(35) +
                                 kept.rxSpeedPair.Of(traffic_.RxSpeed, speed2);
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
  if (!record_.HistoryWriterBusy && !conn_.DisconnectRequested)
    record_.Fill(times_, traffic_, display_.Texts.PhoneTimeText, acct_.MeteredKey, p.ip, p.serverIp);

  // 37. Recovery file every TempRecTime + 1 ticks.
  if (conn_.Metering && conn_.TempSaveSeconds >= acct_.Plan.tempRecordInterval) {
    SaveRecoveryFile();
    conn_.TempSaveSeconds = 0;
  } else {
    ++conn_.TempSaveSeconds;
  }

  // 38. The priced item starts as a copy of the running record.
  if (record_.Running) core::ConvertRecord(*record_.Running, record_.Item);

  // 39. Reminder.
  if (acct_.Plan.mentionOn && conn_.Metering) {
    if (conn_.MentionSeconds < acct_.Plan.mentionInterval * 60) {
      ++conn_.MentionSeconds;
    } else {
      conn_.MentionSeconds = 0;
      host_->ShowPopupMessage(Label(36) + "\r" + Label(37) + display_.Texts.PhoneTimeText + "\r" + Label(38) +
                              display_.Texts.NetTimeText);
    }
  }

  // 40-41. Price the running connection without committing the totals.
  int index = MeteredIndex();
  if (index < 0) index = 0;
  const long long phoneSeconds = core::HMSTextToSeconds(display_.Texts.PhoneTimeText);
  if (conn_.NetConnected && record_.Running) {
    // What the record will be charged, never going down while it runs.
    core::PriceRunningRecord(*record_.Running, index, record_.Item, acct_.Tariff, acct_.Specials, acct_.Holidays,
                             acct_.Table);
    record_.PhoneFee = record_.Item.phoneFee;
    record_.NetFee = record_.Item.netFee;
    conn_.SecondsToNextUnit = static_cast<long long>(record_.Item.phoneMinutes) * 60 - phoneSeconds;
  } else {
    record_.PhoneFee = 0;
    record_.NetFee = 0;
  }

  ComposeOnlineTexts(p.ip);
}

void MeterCore::RunAutoPrograms() {
  conn_.AutoRunPending = false;
  try {
    record_.StartPrograms(acct_.Plan,
                          [this](const std::string& path) { host_->ShowPopupMessage(Label(2) + "\r" + path); });
  } catch (...) {
    platform::logError("monitor", "starting the connection's programs failed: " + platform::currentExceptionText());
    host_->ShowPopupMessage(Label(31));
  }
}

void MeterCore::ComposeOnlineTexts(const std::string& ip) {
  DisplayTexts& t = display_.Texts;
  const long double phone = record_.PhoneFee, net = record_.NetFee;
  const long long phoneSeconds = core::HMSTextToSeconds(t.PhoneTimeText);

  OnlineNumberTexts& kept = NumberTexts();

  // 42. Fees, totals and traffic.
  t.CallFeeText = kept.callFee.Of(phone, MoneyText);
  t.NetFeeText = kept.netFee.Of(net, MoneyText);
  t.ConnFeeText = kept.connFee.Of(phone + net, MoneyText);
  t.ConnTimeText = t.NetTimeText;
  // The running connection counts as the record it will be: its online
  // time and its bytes, added to the totals of the records.
  const std::int64_t online = record_.Running ? core::RecordOnlineSeconds(*record_.Running) : 0;
  const std::int64_t bytes = static_cast<std::int64_t>(traffic_.RxConn) + traffic_.TxConn;
  const RunningTotals totals = TotalsWith(phone + net, online, bytes);
  t.MonthFeeText = kept.monthFee.Of(totals.monthFee, MoneyText);
  t.DayFeeText = kept.dayFee.Of(totals.dayFee, dayFee);
  t.MonthTimeText = core::SecondsToHHMMSS(totals.monthSeconds);
  t.DayTimeText = core::SecondsToHHMMSS(totals.daySeconds);
  traffic_.ConnMB = static_cast<double>(bytes) / static_cast<double>(core::kBytesPerMB);
  t.ConnTrafficText = kept.connTraffic.Of(static_cast<long double>(bytes), megabytes);
  t.MonthTrafficText = kept.monthTraffic.Of(static_cast<long double>(totals.monthBytes), megabytes);
  t.DayTrafficText = kept.dayTraffic.Of(static_cast<long double>(totals.dayBytes), megabytes);

  // 43. The outside tiny window.
  if (host_->WindowExists("TfrmTimer")) {
    settings::WriteValue(settings::root::current_value, TinyWindowSummary(display_.Options.chinese, t));
    host_->PostToWindow("TfrmTimer", 1824);
  }

  // 44. Tray tip.
  // The month's traffic of every account, as the month's fee and time.
  t.TrayTip = Label(39) + t.MonthFeeText + Label(40) + t.MonthTimeText + "\r" + Label(41) + t.DayFeeText + Label(42) +
              t.DayTimeText + "\r" +
              display_.Words(Word::kTotalTraffic,
                             {kept.monthTrafficTip.Of(static_cast<long double>(totals.monthBytes), monthBytes)});
  t.TrayTip = WithTrayForecast(t.TrayTip, acct_.Forecast.get(), lang_);

  // 45. Tray icon.
  if (conn_.NetConnected && conn_.Metering) {
    int image = 0;
    if (host_->TrayIconMode() == 0) {
      image = traffic_.IdleSeconds < 6 ? traffic_.ReceiveMark : 0;
    } else {
      double unit = display_.Options.SpeedMax / 6.0;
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
  t.TotalSpeedText = kept.totalSpeed.Of(static_cast<long double>(traffic_.RxSpeed) + traffic_.TxSpeed, speed1);
  t.UpSpeedText = "↑" + kept.upSpeed.Of(traffic_.TxSpeed, speed1);
  t.DownSpeedText = "↓" + kept.downSpeed.Of(traffic_.RxSpeed, speed1);

  // 49.
  t.StatusLine = StatusLineFor(display_.Options.DispMsgStat, t, display_.Words);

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

void MeterCore::ComposePlanTexts(long double phone, long double net, long long phoneSeconds) {
  DisplayTexts& t = display_.Texts;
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
  traffic_.StopCounting();
  DisplayTexts& t = display_.Texts;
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
  display_.Texts.StatusLine = StatusLineFor(display_.Options.DispMsgStat, display_.Texts, display_.Words);
  // O3.
  if (acct_.Table.count != display_.PaintedAccountCount && !host_->MiniBarShown()) {
    display_.PaintedAccountCount = acct_.Table.count;
    host_->RepaintNumber();
  }
  // O4-O6.
  host_->ModifyTray(display_.Texts.StatusLine, true, 0);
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
  const std::array<std::string*, 15> texts = offlineFigureTexts(display_.Texts);
  // The same figures give the same texts: they stand while nothing else
  // wrote them. The forecast's words are the language's, so it is always
  // made (usually nothing: no month limit or package).
  const OfflineFigures* last = offlineFigures_.get();
  bool same = last && last->totals == now.totals && last->left == now.left && last->limitsOn == now.limitsOn;
  for (std::size_t i = 0; same && i < texts.size(); ++i) same = *texts[i] == last->texts[i];
  if (same) {
    const int index = MeteredIndex() < 0 ? 0 : MeteredIndex();
    display_.Texts.ForecastText = PlanForecastText(acct_.Forecast.get(), index, plan, acct_.Tariff, lang_);
    return;
  }
  ApplyTotalsTexts();
  ComposePlanTexts(0, 0, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) now.texts[i] = *texts[i];
  offlineFigures_ = std::make_unique<OfflineFigures>(std::move(now));
}

void MeterCore::ApplyTotalsTexts() {
  const RunningTotals t = TotalsWith(0, 0, 0);
  display_.Texts.MonthFeeText = MoneyText(t.monthFee);
  display_.Texts.DayFeeText = MoneyText(t.dayFee);
  display_.Texts.MonthTimeText = core::SecondsToHHMMSS(t.monthSeconds);
  display_.Texts.DayTimeText = core::SecondsToHHMMSS(t.daySeconds);
  display_.Texts.MonthTrafficText = core::MegabytesText(t.monthBytes);
  display_.Texts.DayTrafficText = core::MegabytesText(t.dayBytes);
}

// --- Recovery file -------------------------------------------------------------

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
          BusyHold hold(record_.RecordFilesBusy);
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
  record_.ForgetEnded();
  if (!record_.Running) return;
  const core::TFeeRecord& record = *record_.Running;
  // Priced as the totals will price it once they hold it.
  core::TFeeItem item;
  core::ConvertRecord(record, item);
  int index = MeteredIndex();
  if (index < 0) index = 0;
  bool exhausted = acct_.Table.slot[static_cast<std::size_t>(index)].packageExhausted;
  core::PriceRecord(record, index, item, /*restore=*/true, acct_.Tariff, acct_.Specials, acct_.Holidays, exhausted,
                    acct_.Table);
  record_.KeepEnded(item.totalFee, core::RecordOnlineSeconds(record), core::RecordBytes(record),
                    record.startDate == core::Today());
}

void MeterCore::OnConnectionEnded() {
  if (!record_.Running) {
    // Nothing was metered (the connection was torn down before its first
    // record): reset the connection state all the same, or the next
    // connection would be torn down at once.
    record_.HistoryWriterBusy = true;
    OnlineOver();
    return;
  }
  record_.HistoryWriterBusy = true;
  const core::TFeeRecord record = *record_.Running;
  const bool skip = dial_.LineBusy || dial_.NoDialTone ||
                    (acct_.Plan.phoneTimeSource && (record.bytesReceived == 0 || record.bytesSent == 0));
  const std::string path = core::FeeFilePath(core::FeeDirectory(), core::kThisMonFile);
  // The month's figures keep the record until the totals hold it.
  if (skip) record_.ForgetEnded();
  // TWriteToHistory.
  StartThread([this, record, skip, path](const kit::StopFlag&) {
    bool failed = false;
    {
      BusyHold hold(record_.RecordFilesBusy);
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
            record_.KeepUnwritten(record);
            host_->ShowPopupMessage(std::string(core::kAppendFailedText));
            record_.ForgetEnded();
          } else {
            record_.EndedWritten();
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
    // 3-5. Each part ends the connection: no running record, the next
    // connection's bytes and times count from now, no dial marks.
    const double now = core::Now();
    record_.EndConnection();
    traffic_.EndConnection();
    dial_.EndConnection(secondOfDay(now));
    times_.EndConnection(now);
    conn_.EndConnection();
    // 6-7.
    host_->Play(2);
    StartReadTotals();
    // 8. Programs that end with the connection.
    record_.StopPrograms(acct_.Plan);
  } catch (...) {
    platform::logError("monitor", "ending the connection failed part-way: " + platform::currentExceptionText());
  }
  // 9.
  if (host_->IsLanServer()) host_->LanSend("offnet", "");
  host_->CloseSiblingWindows();
  record_.HistoryWriterBusy = false;
  host_->ConnectionOver();
  if (display_.Options.OnlineSHow) {
    conn_.ShowOnNextConnection();
    host_->HideToTray();
  }
  host_->SetPainterOnline(false);
  traffic_.ClearMarks();
  conn_.RearmConnectionActions();
  display_.ZeroConnectionFigures();
  emit textsChanged();
  if (settings::ReadValue(settings::root::OfflineShutDown)) host_->CloseMainWindow();
}

// --- Totals --------------------------------------------------------------------

void MeterCore::LoadSpecialLists() { acct_.LoadSpecialLists(Label(58), Label(59)); }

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
  const bool holdsEnded = record_.Ended.written;
  // TReadTotalRec.
  StartThread([this, request, holdsEnded](const kit::StopFlag& stop) {
    TotalsResult result;
    {
      BusyHold hold(record_.RecordFilesBusy);
      result = ReadTotals(request, &stop);
    }
    QMetaObject::invokeMethod(
        this,
        [this, result, holdsEnded] {
          --activeThreads_;
          if (holdsEnded) record_.ForgetEnded();
          ReadTotalThreadOver(result);
        },
        Qt::QueuedConnection);
  });
}

void MeterCore::ReadTotalThreadOver(const TotalsResult& result) {
  for (std::size_t i = 0; i < result.failedFiles.size(); ++i) host_->ShowPopupMessage(Label(97));
  // The reader worked on a copy of the table: take over its totals.
  acct_.TakeTotals(result.accounts, result.day, result.suite, result.forecast);
  totalsCheckpoint_ = result.checkpoint;
  // 1.
  ApplyTotalsTexts();
  // 2.
  host_->RePaintMiniStatus();
  host_->RepaintNumber();
  // 3. Last-dial status of the current connection.
  std::string status;
  if (const int at = acct_.CurrentConnectionIndex(); at >= 0) {
    const auto i = static_cast<std::size_t>(at);
    // Without a recorded connection the end is 0, which would read as
    // 1899-12-30: the status stays empty until the first connection ends.
    if (i < static_cast<std::size_t>(core::kMaxAccounts) && !acct_.Table.slot[i].accountName.empty() &&
        acct_.Table.slot[i].lastEnd != 0) {
      const double last = acct_.Table.slot[i].lastEnd;
      status = display_.Words(Word::kLastDial, {core::DateToYMDText(last) + " " + core::TimeToHMSText(last),
                                                std::to_string(acct_.AccountDay[i].connections)});
    }
  }
  display_.Texts.LastDialStatus = status;
  settings::WriteValue(settings::root::LastDialStatus, status);
  // 4.
  record_.WaitingForConnectionEnd = false;
  emit textsChanged();
}

}  // namespace tarrivo::monitor
