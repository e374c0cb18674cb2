#pragma once
// The tariff of one account as the tariff pages edit it and the store holds
// it: the telephone and network charges, the monthly settlement, packages,
// traffic tiers, discount windows, and the shared holiday and special-number
// lists. LoadAccountTariff prices with the same values, read through
// LoadTariffRecord.

#include <string>
#include <string_view>
#include <vector>

#include "core/settings/recordcodec.h"

namespace tarrivo::core {

// A discount window (AgioNetTime / AgioPhoneTime): value name end "|"
// percent, data the start.
struct TDiscountRow {
  std::string start;
  std::string end;
  std::string percent;  // the discount as typed
  bool operator==(const TDiscountRow&) const = default;
};

// A monthly package (Month: meMonth/meHour/chkMonthPack1 and their 2nd and 3rd).
struct TPackageRow {
  std::string fee;
  std::string hours;
  bool on = false;
  bool operator==(const TPackageRow&) const = default;
};

// A traffic tier (MonthFlux: meFlux_<i>, "on,from,to,price"); its switch is
// on when the first number is "1". A gap is a row whose text is empty: the
// editor leaves it out, the pricing counts it as a tier of zeros.
struct TFluxRow {
  std::string on;
  std::string from;
  std::string to;
  std::string price;
  bool gap = false;
  bool operator==(const TFluxRow&) const = default;
};

// A row of a list whose value names are data: a holiday (name: the date,
// data: its name) or a special number (name: the number, data: its name).
struct TNamedRow {
  std::string name;
  std::string data;
  bool operator==(const TNamedRow&) const = default;
};

// Numbers are kept as the texts stored ("000.110", "00:00").
struct TTariffRecord {
  // <account>\Phone
  std::string phoneRate, firstPhoneRate, phoneThreshold1, phoneThreshold2, phoneDiscount, phoneDiscountStart,
      phoneDiscountEnd, phoneUnitCount, phoneQuota;
  int phoneUnitKind = 1;
  bool phoneHoliday = false, firstPhoneOn = false, countByCalls = false, freePhone = false, phoneQuotaOn = false;
  // <account>\Internet
  std::string netRate, firstNetRate, netThreshold, netRate2, netDiscount, netDiscountStart, netDiscountEnd, nightFee,
      nightStart, nightEnd, netUnitCount;
  int netUnitKind = 1;
  bool firstNetOn = false, netHoliday = false, freeNet = false, netOverTimeOn = false, nightOn = false;
  // <account>\balance
  int settleDay = 0;
  bool settlePhone = false, settleIncluded = false;
  // <account>\Month. Loaded: always the three packages; saved: the rows
  // given (at most three), the others removed.
  bool minimumOn = false, monthPackageOn = false, packageIncludesPhone = false, beyondPackage = false;
  std::string minimumMinutes;
  std::vector<TPackageRow> packages;
  bool countBySeconds = false;
  std::string cap;
  bool capOn = false;
  // <account>\MonthFlux, written as one change; one row per tier counted.
  bool fluxOn = false;
  std::string fluxBaseFee, fluxBaseAmount;
  std::vector<TFluxRow> fluxTiers;
  // Each list replaces its key's values in one change.
  std::vector<TDiscountRow> netWindows, phoneWindows;
  std::vector<TNamedRow> holidays;      // SpecDial\Holiday (every account's)
  std::vector<TNamedRow> specialDials;  // SpecDial\SpecDial (every account's)
  bool operator==(const TTariffRecord&) const = default;
};

inline constexpr int kMaxPackageRows = 3;
inline constexpr int kMaxFluxRows = 10;

// Reads the record of `account` (its key name). An absent key gives its
// values' no-key values, an absent value its default.
TTariffRecord LoadTariffRecord(std::string_view account);

// How the settlement day was edited.
struct TSettleDayEdit {
  int loadedDay = 0;     // the day the editor showed: another day clears the settled flag
  bool restart = false;  // a changed day also restarts the month count (lastmonth 0)
};

// Writes the record of `account`; with a phone number, also the ISP row that
// maps the number to the account. With `before` (what the editor held after
// loading), only the values that differ from it are written, and those the
// store does not hold yet; a list is written whole unless it is as it was
// loaded and the store holds exactly it; the packages are always written.
TSaveStatus SaveTariffRecord(std::string_view account, std::string_view phoneNumber, const TTariffRecord& record,
                             const TSettleDayEdit& dayEdit = {}, const TTariffRecord* before = nullptr);

}  // namespace tarrivo::core
