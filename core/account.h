#pragma once
// Accounts and their settings: the table of dial-up accounts built from the
// phone book, the resolution of an account name to its registry key, and the
// two records the loaders fill from the registry (plan options and tariff).
//
// An account is named user + "[" + phone number + "]"; each account has a
// key of that name directly under the suite's root. The pseudo-accounts of
// the PPPoE client ("[@EnterNet]") and of the LAN client ("[@" + computer
// name + "]") use the same form.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace tarrivo::core {

inline constexpr int kMaxAccounts = 51;
inline constexpr int kMaxPrograms = 51;
inline constexpr int kMaxDiscountWindows = 21;
inline constexpr int kMaxFluxTiers = 10;

// Byte limits (ANSI bytes) of the short texts.
inline constexpr std::size_t kAccountNameMax = 50;
inline constexpr std::size_t kAccountUserMax = 50;
inline constexpr std::size_t kAccountPasswordMax = 20;
inline constexpr std::size_t kAccountPhoneMax = 50;
inline constexpr std::size_t kProgramPathMax = 100;
inline constexpr std::size_t kSiteOnLineMax = 100;
inline constexpr std::size_t kSaveDirMax = 100;

// Keep-alive page of an account that names none (any reachable host serves).
inline constexpr std::string_view kDefaultSiteOnLine = "www.example.com";

// Shown instead of the password of a pseudo-account.
inline constexpr std::string_view kHiddenPassword = "**********";
inline constexpr std::string_view kEnterNetSuffix = "[@EnterNet]";
inline constexpr std::string_view kEnterNetPhone = "@EnterNet";

// The table of accounts and their running totals, one slot per account.
struct TAccountList {
  std::array<std::string, kMaxAccounts> accountNames;
  std::array<std::string, kMaxAccounts> userNames;
  std::array<std::string, kMaxAccounts> passwords;
  std::array<std::string, kMaxAccounts> phoneNumbers;
  std::array<long double, kMaxAccounts> monthPhoneFee{};
  std::array<long double, kMaxAccounts> monthNetFee{};
  // Minute and second totals are 64-bit: a month of long records must not
  // wrap them into negative or small counts.
  std::array<std::int64_t, kMaxAccounts> monthPhoneMinutes{};
  std::array<std::int64_t, kMaxAccounts> monthNetSeconds{};  // charged network seconds
  std::array<long double, kMaxAccounts> carryFee{};          // pastFee
  std::array<std::int64_t, kMaxAccounts> carrySeconds{};     // pastTime
  std::array<std::int64_t, kMaxAccounts> monthOnlineSeconds{};
  std::array<long double, kMaxAccounts> monthTotalFee{};
  std::array<std::int32_t, kMaxAccounts> monthTraffic{};  // units of 1000 bytes
  std::array<TDateTime, kMaxAccounts> lastEnd{};
  std::array<std::int32_t, kMaxAccounts> recordCount{};
  std::int32_t count = 0;  // -1 when the phone book is empty
};

struct TProgramEntry {
  std::string path;    // <= 100 bytes
  bool start = false;  // started when the connection comes up
  bool close = false;  // ended when the connection ends
};

// Plan limits, redial, idle, reminder, programs-to-run, modem-log,
// record-file and mail options of one account.
struct TUserSetPlan {
  bool redialOn = false;            // plan: chkredial
  std::int32_t redialCount = 5;     // plan: meRedial
  std::int32_t redialPause = 5;     // plan: meReSec (seconds)
  std::array<TProgramEntry, kMaxPrograms> programs;  // Program
  std::int32_t programCount = 0;
  bool mayDial = true;              // plan: chkUnDial
  bool timeLimitedPlanOn = false;   // plan: chkTimeLimitedPlan
  bool mayDialToday = true;         // Week: today's weekday name
  bool idleHangupOn = false;        // plan: chkIdlesse
  std::int32_t idleTime = 120;      // plan: meIdlesse (seconds)
  std::int32_t idleSpeed = 0;       // plan: meIdleSpeed
  bool keepAliveOn = false;         // plan: chkReConnect
  std::int32_t keepAliveIdleTime = 30;  // plan: meReConnect (seconds)
  bool connFeeLimitOn = false;      // plan: chkNowFee
  long double connFeeLimit = 0;     // plan: edNowfee
  bool connTimeLimitOn = false;     // plan: chkNowtime
  std::int32_t connTimeLimit = 30;  // plan: edNowtime (minutes)
  bool dayFeeLimitOn = false;       // plan: chkdayFee
  long double dayFeeLimit = 0;      // plan: edtodayfee
  bool dayTimeLimitOn = false;      // plan: chkDaytime
  std::int32_t dayTimeLimit = 60;   // plan: edtodaytime (minutes)
  bool monthFeeLimitOn = false;     // plan: chkMonthFee
  long double monthFeeLimit = 0;    // plan: edmonthfee
  bool monthTimeLimitOn = false;    // plan: chkmonthtime
  std::int32_t monthTimeLimit = 3600;  // plan: edmonthtime (minutes)
  std::string siteOnLine;           // plan: SiteOnLine (<= 100 bytes)
  std::int32_t phoneStartOffset = 0;  // root: phonestart (0 unless chkPhoneStart)
  std::int32_t netStartOffset = 0;    // root: netstart (0 unless chkNetStart)
  bool phoneOffsetOn = false;       // root: chkPhoneStart
  bool netOffsetOn = false;         // root: chkNetStart
  std::int32_t phoneOffsetUnit = 1;  // root: cbxPstart
  std::int32_t netOffsetUnit = 1;    // root: cbxNstart
  bool phoneTimeSource = false;     // root: cbxPhoneFlag
  bool netTimeSource = true;        // root: cbxNetFlag
  bool warn = false;                // plan: chkwarning
  bool hangupAtLimit = false;       // plan: chkHangup
  bool delayedHangup = false;       // plan: chkDelayHangup
  bool save = false;                // plan: chksave
  bool mentionOn = true;            // plan: chkMention
  std::int32_t mentionInterval = 10;  // plan: meMention (minutes)
  bool mailAutoCheck = false;       // Mail\Mailcheck: autocheck
  std::int32_t mailCheckInterval = 5;  // Mail\Mailcheck: checkTime (minutes)
  bool cleanSurplusMailOn = true;   // Mail\Mailcheck: ClearMoreRub (CleanMoreRub)
  std::int32_t surplusMailCount = 250;  // Mail\Mailcheck: ClearMoreRubNum (CleanMoreRubNum)
  bool autoGetPassword = false;     // plan: chkAutoGetPassword
  bool deleteRubbishMail = false;   // Mail\Mailcheck: DeleteRubbish
  bool getMailAddress = false;      // Mail\Mailcheck: GetMailAddress
  bool checkDeliver = false;        // Mail\Mailcheck: checkDeliver
  bool checkNoMessage = false;      // Mail\Mailcheck: checkNoMsg
  std::string mailProgram;          // Mail\Mailcheck: MailProg
  bool checkSummary = false;        // Mail\Mailcheck: CheckSummary
  bool downloadOn = true;           // plan: chkDownload
  std::string saveDir;              // root: savedir (<= 100 bytes)
  bool readModemLogs = false;       // root: LOGdeleted
  std::string accountName;          // the resolved name (<= 50 bytes)
  std::int32_t tempRecordInterval = 90;  // root: TempRecTime (seconds)
  std::int32_t messageDisplayTime = 5;   // root: MsgDisplayTime (seconds)
};

// Extra discount windows (AgioNetTime / AgioPhoneTime), in enumeration order.
struct TDiscountWindows {
  std::array<TDateTime, kMaxDiscountWindows> start{};  // times of day
  std::array<TDateTime, kMaxDiscountWindows> end{};
  std::array<std::int32_t, kMaxDiscountWindows> payPercent{};
  std::int32_t count = 0;
};

// Unit kinds of a charging unit.
inline constexpr std::int32_t kUnitHours = 0;
inline constexpr std::int32_t kUnitMinutes = 1;
inline constexpr std::int32_t kUnitSeconds = 2;

// The telephone tariff, network tariff, packages, traffic tiers and discount
// windows of one account. A pay percent is the percentage of the normal price
// charged inside a discount window.
struct TAccountTariff {
  long double phoneRate = 0;           // Phone: Mephone (per unit)
  std::int32_t phonePayPercent = 50;   // Phone: 100 - MepRate
  TDateTime phoneDiscountStart = 0;    // Phone: Meprt0
  TDateTime phoneDiscountEnd = 0;      // Phone: meprt1
  std::int32_t phoneUnitCount = 3;     // Phone: Counter
  std::int32_t phoneUnitKind = kUnitMinutes;  // Phone: cbphour
  std::int32_t phoneThreshold1 = 900;  // Phone: Mept1 (minutes; stored as hours)
  std::int32_t phoneThreshold2 = 4800; // Phone: Mept2 (minutes; stored as hours)
  bool phoneHoliday = true;            // Phone: CHHoliday
  bool freePhone = false;              // Phone: chkfreephone
  bool countByCalls = true;            // Phone: TurnTimesTag
  long double phoneQuota = 0;          // Phone: mePlimited
  bool phoneQuotaOn = false;           // Phone: chkPlimited
  bool firstPeriodOn = true;           // Phone: ChkFirstphone
  long double firstPeriodRate = 0;     // Phone: Mefirstphone
  long double netRate = 3;             // Internet: Menet (per unit)
  long double netRate2 = 8;            // Internet: Men1 (over-time rate)
  std::int32_t netPayPercent = 50;     // Internet: 100 - MeNRate
  TDateTime netDiscountStart = 0;      // Internet: Menrt0
  TDateTime netDiscountEnd = 0;        // Internet: menrt1
  std::int32_t netUnitCount = 60;      // Internet: enCounter
  std::int32_t netUnitKind = kUnitMinutes;  // Internet: cbihour
  std::int32_t netThreshold = 3600;    // Internet: Ment (minutes; stored as hours)
  bool netHoliday = true;              // Internet: ChHoliday
  bool freeNet = false;                // Internet: chkfreeNet
  bool netOverTimeOn = true;           // Internet: chknetover
  bool netFirstPeriodOn = false;       // Internet: chkFirstnet
  long double netFirstPeriodRate = 0.2L;  // Internet: Mefirstnet
  bool nightOn = false;                // Internet: chknight
  TDateTime nightStart = 0;            // Internet: Menight0
  TDateTime nightEnd = 0;              // Internet: menight1
  long double nightFee = 50;           // Internet: MeNightYuan
  bool monthPackageOn = false;         // Month: chkmonth
  bool packageIncludesPhone = false;   // Month: chkPhoneMonth
  std::array<bool, 3> packageOn{};     // Month: chkMonthPack1..3
  bool countBySeconds = true;          // Month: Month_calc_Sec
  std::array<long double, 3> packageFee{30, 110, 200};  // Month: meMonth, meMonth1, memonth2
  std::array<std::int32_t, 3> packageHours{15, 50, 100};  // Month: meHour, meHour1, meHour2
  bool capOn = false;                  // Month: chkbigmonth
  bool minimumOn = false;              // Month: chkmonthLow
  std::int32_t minimumMinutes = 2475;  // Month: meMinuteLow
  TDiscountWindows netWindows;         // AgioNetTime
  TDiscountWindows phoneWindows;       // AgioPhoneTime
  bool fluxOn = false;                 // MonthFlux: chkFlux
  long double fluxBaseFee = 75;        // MonthFlux: meFluxbaseFee
  std::int32_t fluxBaseAmount = 900;   // MonthFlux: meFluxbaseBytes (megabytes)
  std::int32_t fluxTierCount = 0;      // MonthFlux: overBytes (at most 10)
  // The four numbers of each tier (meFlux_<i>): on switch (1 = on), from
  // (megabytes above the allowance, inclusive), to (exclusive), price per megabyte.
  std::array<long double, kMaxFluxTiers> fluxTierOn{};
  std::array<long double, kMaxFluxTiers> fluxTierFrom{};
  std::array<long double, kMaxFluxTiers> fluxTierTo{};
  std::array<long double, kMaxFluxTiers> fluxTierPrice{};
  std::string accountName;             // the resolved name (<= 50 bytes)
};

// The accounts of the PPPoE client (when installed) or of the LAN client
// (when this machine is one): two parallel lists, connection name i belongs
// to account name i. The monitor fills them from its TEnterNet / TLocalNet.
struct TPseudoAccounts {
  bool present = false;  // EnterNet installed / running as a LAN client
  std::vector<std::string> accountNames;
  std::vector<std::string> connectionNames;
};

struct TAccountCredentials {
  std::string userName;
  std::string password;
  std::string phoneNumber;
};

// User interface of EnumDialAccounts when the phone book is empty: a yes/no
// question (true = OK) and the new-connection wizard. Either may be empty.
struct TEmptyPhonebookPrompt {
  std::function<bool(const std::string& caption, const std::string& text)> askOkCancel;
  std::function<void()> startNewConnectionWizard;
};

// The account name of a phone-book entry: trimmed user + "[" + trimmed
// phone + "]".
std::string MakeAccountName(std::string_view userName, std::string_view phoneNumber);

// User name, password and phone number of a phone-book entry (empty texts
// when the entry does not exist).
TAccountCredentials GetEntryDialParams(std::string_view entryName);

// Builds the account table from the default phone book. Returns 0, or -2
// when `requireEntries` is set and the phone book is empty (then the table
// is left untouched and, with `showMessage`, the prompt is offered).
int EnumDialAccounts(TAccountList& accounts, std::vector<std::string>& accountNames,
                     std::vector<std::string>& connectionNames, bool showMessage, bool requireEntries,
                     std::string_view caption, std::string_view message,
                     const TEmptyPhonebookPrompt& prompt = {});

// The root value DefaultName ("" when absent).
std::string GetDefaultAccount();

// Index of `name` in `list` (compared without case); else the first entry
// that contains the bracketed part of the name ("[...]" to its end); -1.
int FindAccountIndex(std::string_view name, const std::vector<std::string>& list);

// The account name whose key the loaders use: an empty name is the default
// account; a name with a key of its own is kept; else (with a list) the list
// entry with the same bracketed part; else the ISP key's value for the
// phone number. The result is cut to 50 bytes.
std::string ResolveAccountName(std::string_view name, const std::vector<std::string>* accountNames);

// `weekdayNames`: the 7 weekday names of the current language, Sunday first
// (also the value names of the Week key).
void LoadUserSetPlan(std::string_view name, TUserSetPlan& plan, const std::vector<std::string>& weekdayNames);
void LoadAccountTariff(std::string_view name, TAccountTariff& tariff, const std::vector<std::string>& accountNames);

// The user name, password and phone number to show and store for a
// connection name. `enterNet` and `localNet` are the pseudo-accounts of the
// PPPoE client and the LAN client (present = false when not in use).
TAccountCredentials GetAccountCredentials(std::string_view connectionName, const TPseudoAccounts& enterNet,
                                          const TPseudoAccounts& localNet);

// A money or rate text as stored ("3.00", " 0.50"): blanks count as zeros;
// 0 when it is no number.
long double MoneyFromText(std::string_view text);
// A clock time "HH:MM" or "HH:MM:SS" as a time of day; an empty text is
// 00:00, a text that is no time gives `def`.
TDateTime TimeFromText(std::string_view text, TDateTime def);

// Built-in weekday names (Sunday first), used when the language gives none.
const std::vector<std::string>& DefaultWeekdayNames();

}  // namespace tarrivo::core
