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

#include "core/settings/settings.h"
#include "core/settings/weekdays.h"
#include "core/text/datetime.h"
#include "core/text/storedtext.h"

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
inline constexpr std::string_view kDefaultSiteOnLine = settings::plan::SiteOnLine.def;

// Shown instead of the password of a pseudo-account.
inline constexpr std::string_view kHiddenPassword = "**********";
inline constexpr std::string_view kEnterNetSuffix = "[@EnterNet]";
inline constexpr std::string_view kEnterNetPhone = "@EnterNet";

// One account of the table: its names from the phone book and its running
// totals of the month.
struct TAccountSlot {
  std::string accountName;
  std::string userName;
  std::string password;
  std::string phoneNumber;
  long double monthPhoneFee = 0;
  long double monthNetFee = 0;
  // Minute and second totals are 64-bit: a month of long records must not
  // wrap them into negative or small counts.
  std::int64_t monthPhoneMinutes = 0;
  std::int64_t monthNetSeconds = 0;  // charged network seconds
  long double carryFee = 0;          // pastFee
  std::int64_t carrySeconds = 0;     // pastTime
  std::int64_t monthOnlineSeconds = 0;
  long double monthTotalFee = 0;
  std::int32_t monthTraffic = 0;  // units of 1000 bytes
  TDateTime lastEnd = 0;
  std::int32_t recordCount = 0;
  // The billing period's package flag: its package hours are used up and
  // the one record charged past them has been met (PriceRecord's flag).
  bool packageExhausted = false;
};

// The table of accounts and their running totals, one slot per account.
struct TAccountList {
  std::array<TAccountSlot, kMaxAccounts> slot;  // slot[i]: account i
  std::int32_t count = 0;                       // -1 when the phone book is empty
};

struct TProgramEntry {
  std::string path;    // <= 100 bytes
  bool start = false;  // started when the connection comes up
  bool close = false;  // ended when the connection ends
};

// Plan limits, redial, idle, reminder, programs-to-run, modem-log,
// record-file and mail options of one account.
struct TUserSetPlan {
  bool redialOn = settings::NoKeyValue(settings::plan::chkredial);
  std::int32_t redialCount = settings::NoKeyValue(settings::plan::meRedial);
  std::int32_t redialPause = settings::NoKeyValue(settings::plan::meReSec);  // seconds
  std::array<TProgramEntry, kMaxPrograms> programs;                          // Program
  std::int32_t programCount = 0;
  bool mayDial = settings::NoKeyValue(settings::plan::chkUnDial);
  bool timeLimitedPlanOn = settings::NoKeyValue(settings::plan::chkTimeLimitedPlan);
  bool mayDialToday = settings::NoKeyValue(settings::week::day);  // today's weekday name
  bool idleHangupOn = settings::NoKeyValue(settings::plan::chkIdlesse);
  std::int32_t idleTime = settings::NoKeyValue(settings::plan::meIdlesse);  // seconds
  std::int32_t idleSpeed = settings::NoKeyValue(settings::plan::meIdleSpeed);
  bool keepAliveOn = settings::NoKeyValue(settings::plan::chkReConnect);
  std::int32_t keepAliveIdleTime = settings::NoKeyValue(settings::plan::meReConnect);  // seconds
  bool connFeeLimitOn = settings::NoKeyValue(settings::plan::chkNowFee);
  long double connFeeLimit = settings::NoKeyValue(settings::plan::edNowfee);
  bool connTimeLimitOn = settings::NoKeyValue(settings::plan::chkNowtime);
  std::int32_t connTimeLimit = settings::NoKeyValue(settings::plan::edNowtime);  // minutes
  bool dayFeeLimitOn = settings::NoKeyValue(settings::plan::chkdayFee);
  long double dayFeeLimit = settings::NoKeyValue(settings::plan::edtodayfee);
  bool dayTimeLimitOn = settings::NoKeyValue(settings::plan::chkDaytime);
  std::int32_t dayTimeLimit = settings::NoKeyValue(settings::plan::edtodaytime);  // minutes
  bool monthFeeLimitOn = settings::NoKeyValue(settings::plan::chkMonthFee);
  long double monthFeeLimit = settings::NoKeyValue(settings::plan::edmonthfee);
  bool monthTimeLimitOn = settings::NoKeyValue(settings::plan::chkmonthtime);
  std::int32_t monthTimeLimit = settings::NoKeyValue(settings::plan::edmonthtime);  // minutes
  std::string siteOnLine;                                                           // plan: SiteOnLine (<= 100 bytes)
  std::int32_t phoneStartOffset = 0;  // root: phonestart (0 unless chkPhoneStart)
  std::int32_t netStartOffset = 0;    // root: netstart (0 unless chkNetStart)
  bool phoneOffsetOn = settings::NoKeyValue(settings::root::chkPhoneStart);
  bool netOffsetOn = settings::NoKeyValue(settings::root::chkNetStart);
  std::int32_t phoneOffsetUnit = settings::NoKeyValue(settings::root::cbxPstart);
  std::int32_t netOffsetUnit = settings::NoKeyValue(settings::root::cbxNstart);
  bool phoneTimeSource = settings::NoKeyValue(settings::root::cbxPhoneFlag);
  bool netTimeSource = settings::NoKeyValue(settings::root::cbxNetFlag);
  bool warn = settings::NoKeyValue(settings::plan::chkwarning);
  bool hangupAtLimit = settings::NoKeyValue(settings::plan::chkHangup);
  bool delayedHangup = settings::NoKeyValue(settings::plan::chkDelayHangup);
  bool save = settings::NoKeyValue(settings::plan::chksave);
  bool mentionOn = settings::NoKeyValue(settings::plan::chkMention);
  std::int32_t mentionInterval = settings::NoKeyValue(settings::plan::meMention);  // minutes
  bool mailAutoCheck = settings::NoKeyValue(settings::mailcheck::autocheck);
  std::int32_t mailCheckInterval = settings::NoKeyValue(settings::mailcheck::checkTime);       // minutes
  bool cleanSurplusMailOn = settings::NoKeyValue(settings::mailcheck::ClearMoreRub);           // or CleanMoreRub
  std::int32_t surplusMailCount = settings::NoKeyValue(settings::mailcheck::ClearMoreRubNum);  // or CleanMoreRubNum
  bool autoGetPassword = settings::NoKeyValue(settings::plan::chkAutoGetPassword);
  bool deleteRubbishMail = settings::NoKeyValue(settings::mailcheck::DeleteRubbish);
  bool getMailAddress = settings::NoKeyValue(settings::mailcheck::GetMailAddress);
  bool checkDeliver = settings::NoKeyValue(settings::mailcheck::checkDeliver);
  bool checkNoMessage = settings::NoKeyValue(settings::mailcheck::checkNoMsg);
  std::string mailProgram;  // Mail\Mailcheck: MailProg
  bool checkSummary = settings::NoKeyValue(settings::mailcheck::CheckSummary);
  bool downloadOn = settings::NoKeyValue(settings::plan::chkDownload);
  std::string saveDir;  // root: savedir (<= 100 bytes)
  bool readModemLogs = settings::NoKeyValue(settings::root::LOGdeleted);
  std::string accountName;  // the resolved name (<= 50 bytes)
  std::int32_t tempRecordInterval = settings::NoKeyValue(settings::root::TempRecTime);     // seconds
  std::int32_t messageDisplayTime = settings::NoKeyValue(settings::root::MsgDisplayTime);  // seconds
};

// Extra discount windows (AgioNetTime / AgioPhoneTime), in enumeration order.
struct TDiscountWindows {
  std::array<TDateTime, kMaxDiscountWindows> start{};  // times of day
  std::array<TDateTime, kMaxDiscountWindows> end{};
  std::array<std::int32_t, kMaxDiscountWindows> payPercent{};
  std::int32_t count = 0;
  bool operator==(const TDiscountWindows&) const = default;
};

// Unit kinds of a charging unit.
inline constexpr std::int32_t kUnitHours = 0;
inline constexpr std::int32_t kUnitMinutes = 1;
inline constexpr std::int32_t kUnitSeconds = 2;

// The telephone tariff, network tariff, packages, traffic tiers and discount
// windows of one account. A pay percent is the percentage of the normal price
// charged inside a discount window.
struct TAccountTariff {
  long double phoneRate = settings::NoKeyValue(settings::phone::Mephone);  // per unit
  std::int32_t phonePayPercent = 100 - settings::NoKeyValue(settings::phone::MepRate);
  TDateTime phoneDiscountStart = settings::NoKeyValue(settings::phone::Meprt0);
  TDateTime phoneDiscountEnd = settings::NoKeyValue(settings::phone::meprt1);
  std::int32_t phoneUnitCount = settings::NoKeyValue(settings::phone::Counter);
  std::int32_t phoneUnitKind = settings::NoKeyValue(settings::phone::cbphour);
  std::int32_t phoneThreshold1 = settings::NoKeyValue(settings::phone::Mept1) * 60;  // minutes; stored as hours
  std::int32_t phoneThreshold2 = settings::NoKeyValue(settings::phone::Mept2) * 60;  // minutes; stored as hours
  bool phoneHoliday = settings::NoKeyValue(settings::phone::CHHoliday);
  bool freePhone = settings::NoKeyValue(settings::phone::chkfreephone);
  bool countByCalls = settings::NoKeyValue(settings::phone::TurnTimesTag);
  long double phoneQuota = settings::NoKeyValue(settings::phone::mePlimited);
  bool phoneQuotaOn = settings::NoKeyValue(settings::phone::chkPlimited);
  bool firstPeriodOn = settings::NoKeyValue(settings::phone::ChkFirstphone);
  long double firstPeriodRate = settings::NoKeyValue(settings::phone::Mefirstphone);
  long double netRate = settings::NoKeyValue(settings::internet::Menet);  // per unit
  long double netRate2 = settings::NoKeyValue(settings::internet::Men1);  // over-time rate
  std::int32_t netPayPercent = 100 - settings::NoKeyValue(settings::internet::MeNRate);
  TDateTime netDiscountStart = settings::NoKeyValue(settings::internet::Menrt0);
  TDateTime netDiscountEnd = settings::NoKeyValue(settings::internet::menrt1);
  std::int32_t netUnitCount = settings::NoKeyValue(settings::internet::enCounter);
  std::int32_t netUnitKind = settings::NoKeyValue(settings::internet::cbihour);
  std::int32_t netThreshold = settings::NoKeyValue(settings::internet::Ment) * 60;  // minutes; stored as hours
  bool netHoliday = settings::NoKeyValue(settings::internet::ChHoliday);
  bool freeNet = settings::NoKeyValue(settings::internet::chkfreeNet);
  bool netOverTimeOn = settings::NoKeyValue(settings::internet::chknetover);
  bool netFirstPeriodOn = settings::NoKeyValue(settings::internet::chkFirstnet);
  long double netFirstPeriodRate = settings::NoKeyValue(settings::internet::Mefirstnet);
  bool nightOn = settings::NoKeyValue(settings::internet::chknight);
  TDateTime nightStart = settings::NoKeyValue(settings::internet::Menight0);
  TDateTime nightEnd = settings::NoKeyValue(settings::internet::menight1);
  long double nightFee = settings::NoKeyValue(settings::internet::MeNightYuan);
  bool monthPackageOn = settings::NoKeyValue(settings::month::chkmonth);
  bool packageIncludesPhone = settings::NoKeyValue(settings::month::chkPhoneMonth);
  std::array<bool, 3> packageOn{};  // Month: chkMonthPack1..3
  bool countBySeconds = settings::NoKeyValue(settings::month::Month_calc_Sec);
  std::array<long double, 3> packageFee{settings::NoKeyValue(settings::month::meMonth),
                                        settings::NoKeyValue(settings::month::meMonth1),
                                        settings::NoKeyValue(settings::month::memonth2)};
  std::array<std::int32_t, 3> packageHours{settings::NoKeyValue(settings::month::meHour),
                                           settings::NoKeyValue(settings::month::meHour1),
                                           settings::NoKeyValue(settings::month::meHour2)};
  bool capOn = settings::NoKeyValue(settings::month::chkbigmonth);
  bool minimumOn = settings::NoKeyValue(settings::month::chkmonthLow);
  std::int32_t minimumMinutes = settings::NoKeyValue(settings::month::meMinuteLow);
  TDiscountWindows netWindows;    // AgioNetTime
  TDiscountWindows phoneWindows;  // AgioPhoneTime
  bool fluxOn = settings::NoKeyValue(settings::monthflux::chkFlux);
  long double fluxBaseFee = settings::NoKeyValue(settings::monthflux::meFluxbaseFee);
  std::int32_t fluxBaseAmount = settings::NoKeyValue(settings::monthflux::meFluxbaseBytes);  // megabytes
  std::int32_t fluxTierCount = settings::NoKeyValue(settings::monthflux::overBytes);         // at most 10
  // The four numbers of each tier (meFlux_<i>): on switch (1 = on), from
  // (megabytes above the allowance, inclusive), to (exclusive), price per megabyte.
  std::array<long double, kMaxFluxTiers> fluxTierOn{};
  std::array<long double, kMaxFluxTiers> fluxTierFrom{};
  std::array<long double, kMaxFluxTiers> fluxTierTo{};
  std::array<long double, kMaxFluxTiers> fluxTierPrice{};
  std::string accountName;  // the resolved name (<= 50 bytes)
  bool operator==(const TAccountTariff&) const = default;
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
// The user name and phone number of the same (password left empty: it is
// not read). The answer for the last name asked is kept while
// RasEntriesVersion() stays the same: the monitor asks every second.
TAccountCredentials GetEntryIdentity(std::string_view entryName);

// Builds the account table from the default phone book. Returns 0, or -2
// when `requireEntries` is set and the phone book is empty (then the table
// is left untouched and, with `showMessage`, the prompt is offered).
int EnumDialAccounts(TAccountList& accounts, std::vector<std::string>& accountNames,
                     std::vector<std::string>& connectionNames, bool showMessage, bool requireEntries,
                     std::string_view caption, std::string_view message, const TEmptyPhonebookPrompt& prompt = {});

// The root value DefaultName ("" when absent).
std::string GetDefaultAccount();

// The start-time corrections of the root key, which the plan loader and the
// modem-log import both use. An offset is 0 while its switch is off.
struct TStartOffsets {
  bool phoneOn = settings::NoKeyValue(settings::root::chkPhoneStart);
  bool netOn = settings::NoKeyValue(settings::root::chkNetStart);
  std::int32_t phoneSeconds = 0;                                             // phonestart
  std::int32_t netSeconds = 0;                                               // netstart
  std::int32_t phoneUnit = settings::NoKeyValue(settings::root::cbxPstart);  // 0: earlier, else later
  std::int32_t netUnit = settings::NoKeyValue(settings::root::cbxNstart);
  bool phoneTimeSource = settings::NoKeyValue(settings::root::cbxPhoneFlag);
  bool netTimeSource = settings::NoKeyValue(settings::root::cbxNetFlag);
};
TStartOffsets ReadStartOffsets();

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
// The user name and phone number of GetAccountCredentials, its password
// left empty and not read (a phone-book entry through GetEntryIdentity).
TAccountCredentials GetAccountIdentity(std::string_view connectionName, const TPseudoAccounts& enterNet,
                                       const TPseudoAccounts& localNet);
// The account key of a connection, as the monitor meters it: user name "["
// phone number "]" of its credentials (a LAN client's "root" is "root[]").
std::string AccountKeyOf(std::string_view connectionName, const TPseudoAccounts& enterNet,
                         const TPseudoAccounts& localNet);

}  // namespace tarrivo::core
