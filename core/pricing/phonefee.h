#pragma once
// The telephone charge: the line time of a network connection
// (ComputeLineCharge) and telephone calls that were not network connections
// (PricePhoneCall: local, domestic long-distance and international calls,
// priced by the dialed number with the call tariffs of the registry).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounts/account.h"
#include "core/pricing/netfee.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

inline constexpr std::string_view kLocalPhoneNote = "Local Phone";

// Fills both lists from SpecDial\SpecDial (special numbers, value names in
// order) and SpecDial\Holiday (value names with every occurrence of the
// month and day markers removed, leaving MMDD). Both keys are created when
// missing.
void LoadSpecialLists(THolidayList& holidays, TSpecialList& specials, std::string_view monthMarker,
                      std::string_view dayMarker);

struct TLineCharge {
  long double fee = 0;
  std::int32_t units = 0;
  std::int32_t billedSeconds = 0;
  std::int32_t billedMinutes = 0;
  bool package = false;  // included in the monthly package
  bool discount = false;
};

// The telephone charge of a network connection, with the account's month
// phone minutes (updated).
TLineCharge ComputeLineCharge(const TFeeRecord& record, std::int64_t& phoneMinutesTotal, const TAccountTariff& tariff,
                              const TSpecialList& specials, const THolidayList& holidays);
// The same with the record's calendar (made with the record).
TLineCharge ComputeLineCharge(const TFeeRecord& record, const TRecordCalendar& calendar,
                              std::int64_t& phoneMinutesTotal, const TAccountTariff& tariff,
                              const TSpecialList& specials);

struct TCallTariffs;

// Prices a telephone call (line-speed field kLinePhoneCall) into the item:
// minutes, units, fee, total fee, line-speed field kLineInternational /
// kLineDomestic / kLineLocal, note (country, area or "Local Phone"), phone
// mark 2 when discounted, billed phone seconds. Reads the call tariffs from
// the registry, only those the call needs.
void PricePhoneCall(const TFeeRecord& record, TFeeItem& item, const TSpecialList& specials,
                    const THolidayList& holidays);
// The same from call tariffs loaded beforehand (LoadCallTariffs): the same
// result as the registry gives while the tariffs are unchanged, without
// touching the store.
void PricePhoneCall(const TFeeRecord& record, TFeeItem& item, const TSpecialList& specials,
                    const THolidayList& holidays, const TCallTariffs& calls);

// Minutes divided by the unit length (count x 60 minutes for kind 0, count
// minutes for kind 1, count / 60 minutes for kind 2; at least 1), rounded up
// (held at the largest 32-bit count).
std::int32_t CountUnits(long long minutes, std::int32_t count, std::int32_t kind);
// Turns a price per unit into a price per minute (kind 1, count 1).
void ToMinuteRate(std::int32_t& kind, std::int32_t& count, long double& price);

// --- Call tariffs (keys under the suite's root).
// Key `local`.
struct TLocalCallTariff {
  long double price = 0;                 // fees
  std::int32_t payPercent = 0;           // 100 - agioRate
  TDateTime windowStart = 0;             // agioSitem
  TDateTime windowEnd = 0;               // agioEitem
  std::int32_t unitCount = 1;            // times
  std::int32_t unitKind = kUnitMinutes;  // cblphour
  bool holiday = true;                   // agioHoliday
  bool firstCallOn = false;              // chkFirstCall
  long double firstCallPrice = 0;        // FirstCall
  bool operator==(const TLocalCallTariff&) const = default;
};
// Opens (creating) the key; when even that fails: prices 0, pay percent 0,
// a window from now to now, unit 1 minute, holiday switch on.
TLocalCallTariff LoadLocalCallTariff();

// Key `0086\Standard` (domestic) or `Country\Standard` (international).
struct TCallStandard {
  TDateTime start1 = 0, stop1 = 0;       // timestart1, Timestop1
  std::int32_t payPercent1 = 0;          // 100 - everyDayAgio
  TDateTime start2 = 0, stop2 = 0;       // timestart2, Timestop2
  std::int32_t payPercent2 = 0;          // 100 - SpecialDayAgio
  std::int32_t unitCount = 1;            // Pwhile
  std::int32_t unitKind = kUnitMinutes;  // cbdphour
  bool holiday = false;                  // ChkHoliday (international only)
  bool operator==(const TCallStandard&) const = default;
};
// A key that cannot be opened: windows from now to now, pay percents 0,
// unit 1 minute, holiday switch off.
TCallStandard LoadCallStandard(bool international);

struct TCallCode {
  std::string code;       // value name: area or country code
  std::string name;       // the area's or country's name
  long double price = 0;  // per unit
  bool operator==(const TCallCode&) const = default;
};
// The first code of `0086\Area` / `country\country` (enumeration order)
// that occurs anywhere in `number`; false when none does.
bool FindCallCode(bool international, std::string_view number, TCallCode* match);
// Every code of `0086\Area` / `country\country`, in enumeration order
// (blank names left out: they match no number).
std::vector<TCallCode> LoadCallCodes(bool international);
// The first of `codes` that occurs anywhere in `number`, or null.
const TCallCode* FindCallCode(const std::vector<TCallCode>& codes, std::string_view number);

// Every call tariff, read once for a pricing run (a key that cannot be
// opened gives what the per-call reading gives at the moment of loading).
struct TCallTariffs {
  TLocalCallTariff local;
  TCallStandard domestic;
  TCallStandard international;
  std::vector<TCallCode> domesticCodes;
  std::vector<TCallCode> internationalCodes;
  bool operator==(const TCallTariffs&) const = default;
};
TCallTariffs LoadCallTariffs();

}  // namespace tarrivo::core
