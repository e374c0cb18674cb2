#pragma once
// Pricing of one record: the network charge and the helpers that the network
// and the telephone charge share (discount windows, holidays, charging units).
//
// PriceRecord is the one entry point: the monitor prices the running
// connection every tick with the restore flag set, the history browser prices
// stored records with it clear, so that monthly packages, over-time rates and
// traffic tiers follow the order of use. Nothing here reads the registry
// except the telephone-call path (PricePhoneCall), which reads the call
// tariffs per call unless they were loaded beforehand.

#include <cstdint>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

struct TCallTariffs;

// Holidays as texts MMDD (value names of SpecDial\Holiday without the month
// and day markers) and the special (free) numbers.
using THolidayList = std::vector<std::string>;
using TSpecialList = std::vector<std::string>;

// Copies the record into the item for pricing: fees cleared, marks reset
// (phone 0, net 1). An item whose phoneSeconds holds -1 (the reader's mark of
// a record that could not be read) gets the error record ("error!") instead.
void ConvertRecord(const TFeeRecord& record, TFeeItem& item);

// Prices `record` into `item` (fees, minutes, units, marks) for the account
// at `accountIndex` of `accounts` (0 when the account is not listed; an index
// outside the table counts as 0) and adds it to that account's running
// totals. With `restore` set the five running totals (month phone fee, net
// fee, phone minutes, net seconds, traffic) are left as they were.
// `packageExhausted` is the caller's flag, kept across records. A record
// marked kLineNetOnly is charged its network part alone (its telephone part
// counts into the totals but is not charged). A telephone
// call is priced with `calls` when given (see TTariffSnapshot), else with
// the call tariffs the registry holds at that moment.
void PriceRecord(const TFeeRecord& record, int accountIndex, TFeeItem& item, bool restore, const TAccountTariff& tariff,
                 const TSpecialList& specials, const THolidayList& holidays, bool& packageExhausted,
                 TAccountList& accounts, const TCallTariffs* calls = nullptr);

// The fees a running connection shows: priced as PriceRecord prices the
// record that will be written (restore set, with a copy of the account's
// package flag), except that within the first three minutes (a first-period
// rate of the phone or network tariff) each part shows the lower of its fee
// now and its fee just past the three minutes. The first-period rate can be
// dearer than what a longer connection is charged (under a package or a
// cap), and a running figure must never go down: what it shows is the least
// the connection can still end at. Past the three minutes it is PriceRecord's
// fee of the running record exactly.
void PriceRunningRecord(const TFeeRecord& record, int accountIndex, TFeeItem& item, const TAccountTariff& tariff,
                        const TSpecialList& specials, const THolidayList& holidays, TAccountList& accounts,
                        const TCallTariffs* calls = nullptr);

// The calendar facts of one record that its fee functions ask for, worked
// out once per record instead of in every fee function: whether the
// record's start and end dates are rest days, and its line (start date +
// dial time to end date + hang-up time) and network (online to offline)
// seconds. A date or span other than the record's own (a start a fee
// function moved on) is worked out when asked. The answers are always those
// of IsRestDay and SecondsBetweenParts; made without a record it keeps
// nothing. It refers to the holidays and the record it was made with.
class TRecordCalendar {
 public:
  explicit TRecordCalendar(const THolidayList& holidays) : holidays_(holidays) {}
  TRecordCalendar(const THolidayList& holidays, const TFeeRecord& record);
  TRecordCalendar(const TRecordCalendar&) = delete;
  TRecordCalendar& operator=(const TRecordCalendar&) = delete;

  const THolidayList& holidays() const { return holidays_; }
  bool IsRestDay(TDateTime date) const;
  long long SecondsBetweenParts(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB) const;

 private:
  struct Day {
    TDateTime date = 0;
    signed char rest = -1;  // -1: not asked yet
  };
  struct Span {
    TDateTime dateA = 0, timeA = 0, dateB = 0, timeB = 0;
    long long seconds = 0;
    bool known = false;
  };
  const THolidayList& holidays_;
  bool keeps_ = false;
  mutable Day days_[2];    // start date, end date
  mutable Span spans_[2];  // line, network
};

struct TNetFeeResult {
  long double fee = 0;
  std::int32_t chargedSeconds = 0;  // net charged seconds
  bool withinBase = false;          // traffic inside the base allowance
  bool cap = false;
  bool package = false;  // a monthly package share applied
  bool overTime = false;
  bool discount = false;
};

// The network charge of one record. The totals are the account's: net
// seconds of the month, traffic of the month (units of 1000 bytes) and net
// fee of the month; all three are updated.
TNetFeeResult ComputeNetFee(const TFeeRecord& record, std::int64_t& netSecondsTotal, std::int32_t& trafficTotal,
                            const TAccountTariff& tariff, const THolidayList& holidays, bool& packageExhausted,
                            long double& monthNetFee);
// The same with the record's calendar (made with the record).
TNetFeeResult ComputeNetFee(const TFeeRecord& record, const TRecordCalendar& calendar, std::int64_t& netSecondsTotal,
                            std::int32_t& trafficTotal, const TAccountTariff& tariff, bool& packageExhausted,
                            long double& monthNetFee);

// Seconds of the connection (startDate + onlineTime to endDate + offlineTime)
// inside the window windowStart..windowEnd (times of day; a start after the
// end runs across midnight). With `holidaySwitch` a weekend or holiday start
// (end) date opens the window from the connection's start (to its end).
long long WindowSeconds(const THolidayList& holidays, bool holidaySwitch, TDateTime windowStart, TDateTime windowEnd,
                        TDateTime onlineTime, TDateTime offlineTime, TDateTime endDate, TDateTime startDate);
long long WindowSeconds(const TRecordCalendar& calendar, bool holidaySwitch, TDateTime windowStart, TDateTime windowEnd,
                        TDateTime onlineTime, TDateTime offlineTime, TDateTime endDate, TDateTime startDate);

// With `holidaySwitch`: a connection that starts on a weekend or holiday day
// starts at 00:00 of the next day instead, one that ends on such a day ends
// at 23:59 of the day before (never crossing the other end).
void TrimHolidayEnds(TDateTime& startDate, TDateTime& endDate, TDateTime& onlineTime, TDateTime& offlineTime,
                     bool holidaySwitch, const THolidayList& holidays);
void TrimHolidayEnds(TDateTime& startDate, TDateTime& endDate, TDateTime& onlineTime, TDateTime& offlineTime,
                     bool holidaySwitch, const TRecordCalendar& calendar);

// True when the date's month and day are one of the MMDD entries.
bool IsHoliday(const THolidayList& holidays, TDateTime date);
// Saturday, Sunday or a holiday.
bool IsRestDay(const THolidayList& holidays, TDateTime date);

// Seconds rounded up to the charging unit kind (0 hours, 1 minutes, 2 seconds).
long long RoundToUnit(long long seconds, int kind);

// The net mark for the flags of one pricing, the last applying one winning.
std::int32_t NetMarkFor(const TNetFeeResult& net, bool packageExhausted);

}  // namespace tarrivo::core
