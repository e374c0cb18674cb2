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

#include "core/accounts/account.h"
#include "core/history/forecast.h"
#include "core/pricing/netfee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feerecord.h"
#include "core/text/language.h"
#include "kit/worker.h"
#include "monitor/meter/accountcontext.h"
#include "monitor/meter/connectionstate.h"
#include "monitor/meter/connlink.h"
#include "monitor/meter/dialmarks.h"
#include "monitor/meter/dialmeter.h"
#include "monitor/meter/meterdisplay.h"
#include "monitor/meter/meterhost.h"
#include "monitor/meter/planmeter.h"
#include "monitor/meter/runningrecord.h"
#include "monitor/meter/runningtimes.h"
#include "monitor/meter/traffic.h"

namespace tarrivo::monitor {

// Message numbers the core posts to its own window.
inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_DELETE_RECOVERY = WM_USER + 101;  // 1125
inline constexpr unsigned WM_CONNECTION_END = WM_USER + 102;   // 1126

// What a totals read hands back to the GUI thread.
struct TotalsResult {
  SuiteTotals suite;
  core::TAccountList accounts;  // running totals, last end, carry-over
  AccountDays day{};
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
  bool operator==(const RunningTotals&) const = default;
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

// The metering core. Its state is in parts that own their transitions
// (connection, dial marks, times, traffic, accounts, running record,
// display): outside code reads a part whole and changes it through its own
// operations, reached through the Edit accessors, which the dial command
// and the plan checks see only through their interfaces.
class MeterCore final : public QObject, public DialMeter, public PlanMeter {
  Q_OBJECT
 public:
  MeterCore(MeterHost* host, const core::TLanguage* language, QObject* parent = nullptr);
  ~MeterCore() override;

  // --- The parts, read whole.
  const ConnectionState& Connection() const override { return conn_; }
  const DialMarks& Dial() const override { return dial_; }
  const RunningTimes& Times() const { return times_; }
  const TrafficCounters& Traffic() const override { return traffic_; }
  const AccountContext& Accounts() const override { return acct_; }
  const RunningRecord& Record() const override { return record_; }
  const MeterDisplay& Display() const override { return display_; }
  // The pseudo sources (null when not in use).
  PppoeLink* EnterNet() const override { return enterNet_.get(); }
  LanClientLink* LocalNet() const override { return localNet_.get(); }

  // --- The parts to change through their operations: for the window that
  // owns the core (its start-up and commands), the dial command, the plan
  // checks, and the setup of tests.
  ConnectionState& EditConnection() override { return conn_; }
  DialMarks& EditDial() override { return dial_; }
  RunningTimes& EditTimes() { return times_; }
  TrafficCounters& EditTraffic() override { return traffic_; }
  AccountContext& EditAccounts() override { return acct_; }
  RunningRecord& EditRecord() { return record_; }
  MeterDisplay& EditDisplay() override { return display_; }
  // The window makes the pseudo sources at start-up and drops them when it
  // closes.
  void SetEnterNet(std::unique_ptr<PppoeLink> link) { enterNet_ = std::move(link); }
  void SetLocalNet(std::unique_ptr<LanClientLink> link) { localNet_ = std::move(link); }

  // --- Operations.
  // One tick of timer 111.
  void Tick();
  // A dial notification (WM_RASDIALEVENT), on the GUI thread.
  void OnRasDialEvent(unsigned state, unsigned error) override;
  // Safe from any thread: queues OnRasDialEvent onto the GUI thread.
  void PostRasDialEvent(unsigned state, unsigned error);
  // The connection-up actions; `withStatus` false leaves the status text.
  void ConnectionUpActions(bool withStatus = true);

  // Makes `key` the account being metered and loads its plan and tariff.
  void LoadAccount(const std::string& key) override { acct_.Load(key); }
  // The account key (user[phone]) of a connection name.
  std::string AccountKeyOf(const std::string& connectionName) const { return acct_.AccountKeyOf(connectionName); }
  // Reloads the special numbers and holidays.
  void LoadSpecialLists() override;

  // Recovery at start: `runningStart` is the start of a connection running
  // now, or now when none runs.
  void RecoverUnfinishedConnection(double runningStart);
  void SaveRecoveryFile() { record_.SaveRecoveryFile(); }

  // The offline figures (no connection's addresses, speeds or traffic);
  // the first offline tick runs it, so the ended connection's leave the
  // screen.
  void ShowOffline();

  // Message WM_USER+102 (a connection ended): writes the running record.
  void OnConnectionEnded();
  // Message WM_USER+101.
  void OnDeleteRecoveryFile() { record_.DeleteRecoveryFile(); }
  // Completion of the record writer; the recovery file stays when the
  // record could not be written.
  void OnlineOver(bool keepRecoveryFile = false);
  // Starts the totals reader; its completion runs ReadTotalThreadOver.
  void StartReadTotals();
  void ReadTotalThreadOver(const TotalsResult& result);

  // True while a record thread runs or its completion is still queued.
  bool RecordThreadsActive() const { return activeThreads_ > 0; }

  // The totals with a running connection's fee, phone seconds and megabytes
  // (all 0 while offline).
  RunningTotals TotalsWith(long double connectionFee, std::int64_t onlineSeconds, std::int64_t connectionBytes) const;
  // What is left of the plan with a running connection's fees and phone seconds.
  PlanRemaining RemainingWith(long double phone, long double net, long long phoneSeconds) const {
    return acct_.RemainingWith(phone, net, phoneSeconds,
                               conn_.NetConnected && record_.Running ? record_.Item.netSeconds : 0);
  }
  // True while the offline figures are shown (no connection is metered).
  bool OfflineShown() const { return offlineShown_; }

  // Index of the metered account in the account list (-1 when not listed).
  int MeteredIndex() const { return acct_.MeteredIndex(); }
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
  // Tick step 48: what is left of the plan, with this connection's fees and
  // phone seconds (0 while offline).
  void ComposePlanTexts(long double phone, long double net, long long phoneSeconds);
  void ApplyTotalsTexts();
  void ComposeOnlineTexts(const std::string& ip);
  // The texts of the running connection's numbers, each kept with its number.
  struct OnlineNumberTexts;
  OnlineNumberTexts& NumberTexts();
  void RunAutoPrograms();
  double OffsetTime(double timeOfDay, bool on, int seconds, int unit) const;
  // The suite's totals with the ended connection's record while they do not
  // hold it yet.
  SuiteTotals SuiteWithEnded() const { return record_.WithEnded(acct_.Suite); }
  // Keeps the ended connection's record for the month's figures.
  void NoteEndedRecord();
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
  RunningRecord record_;
  MeterDisplay display_;
  std::unique_ptr<PppoeLink> enterNet_;
  std::unique_ptr<LanClientLink> localNet_;
  bool offlineShown_ = false;                       // the offline figures replaced the connection's
  std::unique_ptr<OfflineFigures> offlineFigures_;  // what the last offline tick composed
  std::unique_ptr<OnlineNumberTexts> numberTexts_;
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
