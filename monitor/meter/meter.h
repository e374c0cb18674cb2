#pragma once
// The metering core of the monitor: the one-second tick (timer 111), the dial
// notifications, the running record, the recovery file, and the record
// writer and totals reader threads with their completion handlers.
//
// The core owns every piece of connection state; the window that owns the
// core (TMainForm) shows what the core composes and answers the MeterHost
// calls. Everything here runs on the GUI thread except the two record
// threads, which get copies of what they need and hand their results back
// through queued calls.

#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/account.h"
#include "core/feerecord.h"
#include "core/forecast.h"
#include "core/language.h"
#include "core/netfee.h"
#include "core/pricewalk.h"
#include "kit/worker.h"
#include "monitor/meter/busyflag.h"
#include "monitor/meter/connlink.h"
#include "monitor/meter/displaytexts.h"
#include "monitor/meter/displaywords.h"
#include "monitor/meter/meterhost.h"
#include "platform/system.h"

namespace tarrivo::monitor {

// Message numbers the core posts to its own window.
inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_DELETE_RECOVERY = WM_USER + 101;  // 1125
inline constexpr unsigned WM_CONNECTION_END = WM_USER + 102;   // 1126

// Totals of every account together, filled by the totals reader.
struct SuiteTotals {
  long double monthFee = 0;
  long double dayFee = 0;
  std::int64_t monthSeconds = 0;
  std::int64_t daySeconds = 0;
  std::int64_t monthBytes = 0;
  std::int64_t dayBytes = 0;
};

// Day totals of one account (the account table keeps the month ones).
struct AccountDayTotals {
  std::int64_t seconds = 0;
  long double fee = 0;
  std::int32_t connections = 0;
};

// What a totals read hands back to the GUI thread.
struct TotalsResult {
  SuiteTotals suite;
  core::TAccountList accounts;  // running totals, last end, carry-over
  std::array<AccountDayTotals, core::kMaxAccounts> day{};
  std::vector<std::string> failedFiles;  // files whose reading ended on an error
  // Where the walk ended, for the next read to continue from (empty files
  // when it cannot be continued).
  std::shared_ptr<const core::PriceWalkCheckpoint> checkpoint;
  std::shared_ptr<const core::ForecastResult> forecast;  // month-end forecast (monitor/meter/forecasttext)
};

// The day and month totals of every account together with the running
// connection's share (what the number panel shows).
struct RunningTotals {
  long double monthFee = 0, dayFee = 0;
  std::int64_t monthSeconds = 0, daySeconds = 0;
  std::int64_t monthBytes = 0, dayBytes = 0;
};

// What is left of the metered account's plan (negative: passed), with the
// running connection's fees and phone seconds.
struct PlanRemaining {
  long double connFee = 0, dayFee = 0, monthFee = 0;
  long long connSeconds = 0, daySeconds = 0, monthSeconds = 0;
  long long packageHours = 0;        // the largest package switched on
  long long packageUsedSeconds = 0;  // what the package counts so far
  long long packageSeconds = 0;      // left of it (the package less the used)
};

// Inputs of a totals read (copies, so the thread shares nothing).
struct TotalsRequest {
  core::TAccountList accounts;
  std::vector<std::string> accountNames;
  std::string defaultAccount;
  core::TSpecialList specials;
  core::THolidayList holidays;
  std::string feeDir;
  core::TDateTime today = 0;
  core::TDateTime now = 0;  // the forecast continues from here
  // The previous read's checkpoint (null: none): only records appended
  // since are priced while it holds.
  std::shared_ptr<const core::PriceWalkCheckpoint> checkpoint;
};

// The totals of the record files (AutoGet.fic, then ThisMon.fic), priced with
// each record's tariff. `stop` ends the reading early.
TotalsResult ReadTotals(const TotalsRequest& request, const std::atomic<bool>* stop = nullptr);

// Options of the main window that the tick follows (read at start-up).
struct MeterOptions {
  int DispMsgStat = 0;
  bool OnlineSHow = true;
  bool AutoSaveStatus = true;
  bool chinese = true;  // ANSI code page 936
  double SpeedMax = 15;
};

// The running times of the metered connection: dates and times of day
// (days since 1899-12-30). The tick keeps them; the start-up sets the first
// ones through MeterCore's start-up operations.
struct RunningTimes {
  double PhoneStart = 0;
  double NetStart = 0;
  double StartDate = 0;
  double LastTick = 0;
  double TickDate = 0;
  double IpTime = 0;
  double StartupDuration = 0;  // days
  double SecondMark = 0;
  double LastMailCheck = 0;
};

// The traffic counters of the metered connection: bytes, speeds, idle
// seconds and the samples they come from. The tick keeps them; the start-up
// and the PPPoE dial set the first ones through MeterCore's operations.
struct TrafficCounters {
  std::int32_t RxTotal = 0, TxTotal = 0;
  std::int32_t RxBase = 0, TxBase = 0;
  std::int32_t RxConn = 0, TxConn = 0;
  std::int32_t RxPrevConn = 0, TxPrevConn = 0;
  std::int32_t RxCounter = 0, TxCounter = 0;
  std::int32_t RxLastCounter = 0, TxLastCounter = 0;
  std::int32_t RxSpeed = 0, TxSpeed = 0;
  std::int32_t LineSpeed = 0;
  int IdleSeconds = 0;
  int NoStreamSeconds = 0;
  int IdleWarnCount = 0;
  int NoStreamWarnCount = 0;
  double ConnMB = 0;  // megabytes of this connection
  // Marks for the painter.
  int ReceiveMark = 2, SendMark = 2, SpeedClass = 2;
  // Speed history: 61 pairs (upload KB/s, download KB/s), index 0 newest.
  std::array<std::pair<double, double>, 61> SpeedHistory{};
  TrafficSample Sample;
  InterfaceCounters Counters;  // the interface counted when no dial-up statistics exist
  // The source this connection's counts come from, fixed by its first
  // sample, and whether its baselines were taken: counts of another source
  // or of another connection never make a byte count or a speed.
  TrafficSource CountSource = TrafficSource::kNone;
  bool Counting = false;
};

// The state of the metered connection: whether one is present and metered,
// the marks of the connection-up actions, the plan's warning and delayed
// hang-up, and the tick's second counters. The core keeps it; the window,
// the dial command and the plan checks change it through MeterCore's
// connection operations.
struct ConnectionState {
  bool ConnPresent = false;
  bool WasPresent = false;
  bool NetConnected = false;
  bool PhoneStarted = false;
  bool Metering = false;
  bool DisconnectRequested = false;
  bool DialingAnimation = false;
  int AnimationFrame = 15;
  bool ShowOnConnect = true;
  bool AutoRunPending = true;
  bool NewsPending = true;
  bool MiniBarMode = false;
  bool PendingAutoDial = false;
  bool IpObtained = false;
  // Limit and dial state shared with the plan checks and the dial command.
  bool WarningShown = false;
  bool DelayedHangupRunning = false;
  bool PackageExhausted = false;
  int MentionSeconds = 0;
  int TempSaveSeconds = 0;
  long long SecondsToNextUnit = 0;
};

// The account context: the connections and their accounts, the account
// being metered with its plan and tariff, the calendars its fees are priced
// with, and the totals the last read found. The core keeps it (the totals
// read and LoadAccount fill it); the window and the dial command change it
// through MeterCore's account operations.
struct AccountContext {
  std::vector<std::string> ConnectionNames;  // the items of CBIsp
  std::vector<std::string> AccountNames;     // their accounts, in the same order
  core::TAccountList Table;
  std::array<AccountDayTotals, core::kMaxAccounts> AccountDay{};
  core::TPseudoAccounts EnterNetAccounts, LocalNetAccounts;
  std::string CurrentConnection;  // the text of CBIsp
  std::string MeteredKey;         // the account being metered
  core::TUserSetPlan Plan;
  core::TAccountTariff Tariff;
  core::TSpecialList Specials;
  core::THolidayList Holidays;
  std::vector<std::string> WeekdayNames;
  SuiteTotals Suite;
  std::shared_ptr<const core::ForecastResult> Forecast;  // from the last totals read
};

// No disconnect since the last dial attempt (the redial pause waits for one).
inline constexpr long long kNoDisconnect = 999999999;

// The monitor's own dial and its redials: the handle and entry it dialled,
// the marks a failed dial leaves, and the redial count and seconds. The core
// keeps them (a connection end clears them); the dial command and the others
// change them through MeterCore's dial operations.
struct DialMarks {
  // The monitor dialled this connection itself (the dial notifications decide
  // when the net time starts).
  bool OwnDial = false;
  HRASCONN OwnRasHandle = 0;
  // Entry name of the monitor's own dial (status text while the system lists
  // no connection for the own handle).
  std::string OwnEntryName;
  bool RedialPending = false;
  int RedialCount = 0;
  long long LastDisconnectSecond = kNoDisconnect;
  long long LastRedialSecond = -1;
  // Dial failure marks.
  bool LineBusy = false;
  bool NoCarrier = false;
  bool NoDialTone = false;
  bool UserDisconnected = false;
};

// Why a dial failed, for its mark.
enum class DialFailure { kUserDisconnected, kLineBusy, kNoCarrier, kNoDialTone };

class MeterCore : public QObject {
  Q_OBJECT
 public:
  MeterCore(MeterHost* host, const core::TLanguage* language, QObject* parent = nullptr);
  ~MeterCore() override;

  // --- Connection state (the core's; read through Connection()).
  const ConnectionState& Connection() const { return conn_; }
  // Start-up: whether the first offline tick dials on its own.
  void SetPendingAutoDial(bool pending);
  // The window shows the mini bar (true) or the full window.
  void SetMiniBarMode(bool mini);
  // The plan's limit warning was shown (once per connection).
  void MarkWarningShown();
  // The plan's delayed hang-up runs (or ended).
  void SetDelayedHangup(bool running);

  // --- The own dial and its redials (the core's; read through Dial()).
  const DialMarks& Dial() const { return dial_; }
  // A dial attempt begins: it is the monitor's own, a redial stays pending
  // until it is issued, and no earlier disconnect or redial counts.
  void BeginDialAttempt();
  // A refused or cancelled attempt puts back the marks it found.
  void RestoreDialMarks(bool redialPending, bool ownDial);
  // The dial was issued: its handle (0 when none was made) and entry name.
  void DialIssued(HRASCONN handle, const std::string& entryName);
  // The own connection's handle is known (found running, or none: 0).
  void SetOwnHandle(HRASCONN handle);
  // The own dial is over (nothing more to wait for from it).
  void EndOwnDial();
  void ClearDialFailures();
  void NoteDialFailure(DialFailure failure);
  void ArmRedial();
  void CancelRedial();
  // The second of the day the last disconnect happened (redial pause).
  void MarkDisconnect(long long second);
  // A redial is due from the last disconnect (set before it dials).
  void NoteRedialFromDisconnect();
  void CountRedial();
  void ResetRedialCount();
  // All redials are spent: none is pending, the count starts again.
  void EndRedials(long long second);
  // Setup for tests that start from a dial already issued: the own dial
  // with its handle, and nothing else of a dial attempt.
  void SetOwnDialForTest(HRASCONN handle);

  // --- Running times (the tick's own; read through Times()).
  const RunningTimes& Times() const { return times_; }
  // Start-up: the second the speeds are measured from (a time of day); the
  // speeds start at 0.
  void MarkSecond(double timeOfDay);
  // Start-up: how long a connection found running has been up (days); the
  // first tick counts its start back by it.
  void SetStartupDuration(double days);
  // Start-up: phone and net start at `start`, the last tick at `now`.
  void StartTimes(double start, double now);

  // --- Traffic counters (the tick's own; read through Traffic()).
  const TrafficCounters& Traffic() const { return traffic_; }
  // Start-up: picks the interface counted when no dial-up statistics exist
  // and takes a first sample of it.
  void StartCountingInterface();
  // Counts the outside PPPoE client's interface (selected; `sample` also
  // takes a first sample of it).
  void CountPppoeInterface(bool sample);
  // Counts the interface `counters` selected (chosen by its caller).
  void CountInterface(const InterfaceCounters& counters);
  // Start-up: a sample of the dial-up connection found running.
  void SampleRunningConnection(HRASCONN handle);
  // Start-up: the baselines from the start-up sample; `running` when a
  // connection runs, which counts on from that sample.
  void TakeStartupBaselines(bool running);
  // Start-up: no idle or no-stream seconds, no speed history.
  void ClearIdleCounts();
  void ClearSpeedHistory();

  // --- Fees of the running connection.
  long double PhoneFee = 0, NetFee = 0;

  // --- Texts, and the words of the current language they are made of.
  DisplayTexts Texts;
  DisplayWords Words;

  // --- Account context (the core's; read through Accounts()).
  const AccountContext& Accounts() const { return acct_; }
  // The text of the connection box (the connection the next dial uses).
  void SelectConnection(const std::string& name);
  // The account table and the names of the connections and their accounts,
  // as the start-up lists them.
  void SetAccountListing(core::TAccountList table, std::vector<std::string> accountNames,
                         std::vector<std::string> connectionNames, core::TPseudoAccounts enterNet,
                         core::TPseudoAccounts localNet);
  void SetWeekdayNames(std::vector<std::string> names);
  // Start-up: no totals until the first totals read.
  void ClearSuiteTotals();
  // The account table and names from the default phone book alone (no
  // pseudo sources); tests and the tick benchmark start from it.
  void ListPhoneBookAccounts();
  // Test seam, setup only: the connection names, and one account's slot and
  // day totals, for tests that start from given names or totals.
  void SetConnectionNamesForTest(std::vector<std::string> names);
  core::TAccountSlot& SlotForTest(int account);
  AccountDayTotals& DayForTest(int account);

  int PaintedAccountCount = -1;
  MeterOptions Options;

  // The pseudo sources (null when not in use).
  std::unique_ptr<PppoeLink> EnterNet;
  std::unique_ptr<LanClientLink> LocalNet;

  // --- The running record and its priced form.
  std::optional<core::TFeeRecord> Running;
  // Records the writer could not store (a full disk), oldest first: the
  // first is kept in the recovery file (the next start offers it), all are
  // tried again before the recovery file is next written.
  std::vector<core::TFeeRecord> Unwritten;
  core::TFeeItem Item;
  std::string KeptClientIp, KeptServerIp;
  std::string DeviceName, DeviceType;

  // Processes started with the connection (one per program entry).
  std::array<platform::PROCESS_INFORMATION, core::kMaxPrograms> AutoRunProcesses{};

  // --- Record threads.
  std::atomic<bool> HistoryWriterBusy{false};
  BusyFlag RecordFilesBusy;
  bool WaitingForConnectionEnd = false;
  // The record of the connection that ended, until a totals read begun
  // after it was written returns: the month's and day's figures keep it,
  // so they do not drop back in between.
  struct EndedRecord {
    long double fee = 0;
    std::int64_t seconds = 0;
    std::int64_t bytes = 0;
    bool today = false;
    bool active = false;
    bool written = false;
  };
  EndedRecord Ended;

  // --- Operations.
  // One tick of timer 111.
  void Tick();
  // A dial notification (WM_RASDIALEVENT), on the GUI thread.
  void OnRasDialEvent(unsigned state, unsigned error);
  // Safe from any thread: queues OnRasDialEvent onto the GUI thread.
  void PostRasDialEvent(unsigned state, unsigned error);
  // The connection-up actions; `withStatus` false leaves the status text.
  void ConnectionUpActions(bool withStatus = true);

  // Makes `key` the account being metered and loads its plan and tariff.
  void LoadAccount(const std::string& key);
  // The account key (user[phone]) of a connection name.
  std::string AccountKeyOf(const std::string& connectionName) const;
  // Reloads the special numbers and holidays.
  void LoadSpecialLists();

  // Recovery at start: `runningStart` is the start of a connection running
  // now, or now when none runs.
  void RecoverUnfinishedConnection(double runningStart);
  void SaveRecoveryFile();

  // The offline figures (no connection's addresses, speeds or traffic);
  // the first offline tick runs it, so the ended connection's leave the
  // screen.
  void ShowOffline();

  // Message WM_USER+102 (a connection ended): writes the running record.
  void OnConnectionEnded();
  // Message WM_USER+101.
  void OnDeleteRecoveryFile();
  // Completion of the record writer; the recovery file stays when the
  // record could not be written.
  void OnlineOver(bool keepRecoveryFile = false);
  // Starts the totals reader; its completion runs ReadTotalThreadOver.
  void StartReadTotals();
  void ReadTotalThreadOver(const TotalsResult& result);
  // The suite's totals with the ended connection's record while they do not
  // hold it yet.
  SuiteTotals SuiteWithEnded() const;
  // Keeps the ended connection's record for the month's figures.
  void NoteEndedRecord();

  // True while a record thread runs or its completion is still queued.
  bool RecordThreadsActive() const { return activeThreads_ > 0; }

  // The totals with a running connection's fee, phone seconds and megabytes
  // (all 0 while offline).
  RunningTotals TotalsWith(long double connectionFee, std::int64_t onlineSeconds, std::int64_t connectionBytes) const;
  // What is left of the plan with a running connection's fees and phone seconds.
  PlanRemaining RemainingWith(long double phone, long double net, long long phoneSeconds) const;
  // True while the offline figures are shown (no connection is metered).
  bool OfflineShown() const { return offlineShown_; }

  // Index of the metered account in the account list (-1 when not listed).
  int MeteredIndex() const;
  std::string Label(int n) const;

 signals:
  // The texts were composed anew (every tick and after a totals read).
  void textsChanged();

 private:
  // The step groups of one tick, in their order.
  struct TickPass;
  void TickFindConnection(TickPass& p);
  void TickDialAndChange(const TickPass& p);
  void TickOnlineTimes(TickPass& p);
  void TickOnlineStatus(const TickPass& p);
  void TickOnlineTraffic(TickPass& p);
  void TickOnlineRecord(const TickPass& p);
  void OfflineSteps();
  // Offline steps O2: the totals and what is left of the plan, formatted
  // only when a figure changed since the last offline tick.
  struct OfflineFigures;
  void ComposeOfflineFigures();
  // Tick step 29: the counters from this tick's sample of the connection.
  void TakeCounts();
  // Tick step 48: what is left of the plan, with this connection's fees and
  // phone seconds (0 while offline).
  void ComposePlanTexts(long double phone, long double net, long long phoneSeconds);
  void ApplyTotalsTexts();
  void ComposeOnlineTexts(const std::string& ip);
  void RunAutoPrograms();
  double OffsetTime(double timeOfDay, bool on, int seconds, int unit) const;
  void FillRunningRecord(const std::string& ip, const std::string& serverIp);
  // Runs a record job; its completion handler counts it off.
  void StartThread(kit::Job work);

  MeterHost* host_;
  MeterHost defaultHost_;
  const core::TLanguage* lang_;
  core::TLanguage noLanguage_;
  std::string serverIp_;
  RunningTimes times_;
  ConnectionState conn_;
  DialMarks dial_;
  AccountContext acct_;
  TrafficCounters traffic_;
  bool offlineShown_ = false;                       // the offline figures replaced the connection's
  std::unique_ptr<OfflineFigures> offlineFigures_;  // what the last offline tick composed
  // The labels read from the language (the tick asks for its labels every
  // second), kept while the language is the same load.
  mutable std::vector<std::optional<std::string>> labels_;
  mutable std::uint64_t labelsGeneration_ = 0;

  // The last totals read's checkpoint (GUI thread only).
  std::shared_ptr<const core::PriceWalkCheckpoint> totalsCheckpoint_;
  int activeThreads_ = 0;  // GUI thread only: started minus completed
  // The record writer and totals reader jobs (last, so they are joined
  // before anything they use goes).
  kit::WorkerGroup records_;
};

}  // namespace tarrivo::monitor
