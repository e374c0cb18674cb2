#include "core/history/forecast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/accounts/account.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/text/pub.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

constexpr long long kDay = 86400;
constexpr long long kHour = 3600;

// Seconds from the record's start date at midnight.
struct RecordSpan {
  long long dial = 0, online = 0, offline = 0, hangup = 0;
};

RecordSpan spanOf(const TFeeRecord& r) {
  const long long base = DaysToSeconds(r.startDate);
  RecordSpan s;
  s.dial = DaysToSeconds(r.startDate + r.dialTime) - base;
  s.online = DaysToSeconds(r.startDate + r.onlineTime) - base;
  s.offline = DaysToSeconds(r.endDate + r.offlineTime) - base;
  s.hangup = DaysToSeconds(r.endDate + r.hangupTime) - base;
  return s;
}

// The template moved to `date`, its lengths (from the dial time on) and its
// traffic scaled by `factor`.
TFeeRecord moved(const TFeeRecord& t, TDateTime date, long double factor) {
  const RecordSpan s = spanOf(t);
  auto scaled = [&](long long at) {
    return s.dial + std::max(0LL, std::llround(static_cast<double>(static_cast<long double>(at - s.dial) * factor)));
  };
  auto bytes = [&](std::int32_t b) {
    const long double v = static_cast<long double>(b) * factor;
    return static_cast<std::int32_t>(std::clamp<long double>(std::round(v), 0, 2147483647.0L));
  };
  TFeeRecord r = t;
  const long long online = scaled(s.online), offline = scaled(s.offline), hangup = scaled(s.hangup);
  r.startDate = date;
  r.dialTime = SecondsToDays(static_cast<double>(s.dial));
  r.onlineTime = SecondsToDays(static_cast<double>(online));
  const long long endDay = hangup / kDay;
  r.endDate = date + static_cast<double>(endDay);
  r.hangupTime = SecondsToDays(static_cast<double>(hangup - endDay * kDay));
  r.offlineTime = SecondsToDays(static_cast<double>(offline - endDay * kDay));
  r.phoneDuration = ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
  r.bytesReceived = bytes(t.bytesReceived);
  r.bytesSent = bytes(t.bytesSent);
  return r;
}

struct AccountRecord {
  TFeeRecord record;
  long double fee = 0;
};

// Prices records after the walk, as the walk would have priced them had they
// been in the files: the same tariff and account slot for each name, the
// running totals and package flag continued from where the walk ended.
class Continuation {
 public:
  Continuation(const TTariffSnapshot& snapshot, const ForecastInput& input, const TAccountList& table,
               bool packageExhausted)
      : snapshot_(snapshot),
        input_(input),
        table_(table),
        packageExhausted_(packageExhausted),
        defaultIndex_(FindAccountIndex(input.defaultAccount, input.accountNames)) {}

  struct Priced {
    long double total = 0;
    long double package = 0;
    long double overTime = 0;
  };

  Priced price(const TFeeRecord& r) {
    const std::string_view name = platform::stripSpace(r.accountName);
    const TAccountTariff* tariff = snapshot_.Find(name);
    if (!tariff) {
      auto [it, fresh] = unlisted_.try_emplace(std::string(name));
      if (fresh) LoadAccountTariff(name, it->second, input_.accountNames);
      tariff = &it->second;
    }
    int index = FindAccountIndex(name, input_.accountNames);
    if (index < 0) index = defaultIndex_;
    if (index < 0 || index >= kMaxAccounts) index = 0;
    const bool exhaustedBefore = packageExhausted_;
    TFeeItem item;
    ConvertRecord(r, item);
    PriceRecord(r, index, item, /*restore=*/false, *tariff, snapshot_.specials(), snapshot_.holidays(),
                packageExhausted_, table_, &snapshot_.calls());
    Priced p;
    p.total = item.totalFee;
    if (r.lineSpeed == kLinePhoneCall) return p;
    // The marks cannot tell (a cap's mark hides the package's): the month's
    // net seconds after the record can. A package still covering them, or
    // the record that ran past the last one, is charged a package share.
    const std::int64_t total = table_.slot[static_cast<std::size_t>(index)].monthNetSeconds;
    long long packageSeconds = -1;
    for (std::size_t k = 0; k < tariff->packageOn.size(); ++k)
      if (tariff->packageOn[k]) packageSeconds = std::max<long long>(packageSeconds, tariff->packageHours[k] * kHour);
    const bool covered = packageSeconds >= 0 && (total <= packageSeconds || total < 0);
    const bool crossing = !exhaustedBefore && packageExhausted_;
    if (tariff->monthPackageOn && (covered || crossing)) {
      p.package = item.netFee;
    } else if (tariff->netOverTimeOn &&
               !(static_cast<long double>(tariff->netThreshold) > static_cast<long double>(total) / 60.0L)) {
      p.overTime = item.netFee;
    }
    return p;
  }

 private:
  const TTariffSnapshot& snapshot_;
  const ForecastInput& input_;
  TAccountList table_;
  bool packageExhausted_;
  const int defaultIndex_;
  std::map<std::string, TAccountTariff, std::less<>> unlisted_;
};

// The usage pattern of one account: the records that started in each
// (weekday, hour) of the history, and how often each such hour was seen.
class UsagePattern {
 public:
  UsagePattern(const std::vector<AccountRecord>& records, TDateTime historyStart, long long observedEnd,
               const THolidayList& holidays)
      : holidays_(holidays) {
    const long long start = DaysToSeconds(historyStart);
    for (long long at = start; at + kHour <= observedEnd; at += kHour) {
      const long long dayNumber = at / kDay;  // the whole day `at` falls in
      const TDateTime date = static_cast<double>(dayNumber);
      const int hour = static_cast<int>((at % kDay) / kHour);
      ++byWeekday_[slot(DayOfWeek(date), hour)].seen;
      ++byKind_[slot(IsRestDay(holidays, date) ? 1 : 0, hour)].seen;
      ++byHour_[static_cast<std::size_t>(hour)].seen;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      const TFeeRecord& r = records[i].record;
      const long long at = DaysToSeconds(r.startDate + r.dialTime);
      if (at < start || at >= observedEnd) continue;
      const TDateTime date = DateOf(r.startDate);
      const int hour = static_cast<int>(std::clamp<long long>((at - DaysToSeconds(date)) / kHour, 0, 23));
      byWeekday_[slot(DayOfWeek(date), hour)].records.push_back(i);
      byKind_[slot(IsRestDay(holidays, date) ? 1 : 0, hour)].records.push_back(i);
      byHour_[static_cast<std::size_t>(hour)].records.push_back(i);
    }
  }

  struct Slot {
    int seen = 0;                      // times this hour was observed
    std::vector<std::size_t> records;  // indices of the records that started in it
    std::size_t used = 0;              // templates handed out so far (cycled)
  };

  // The slot that describes `hour` of `date`: the same weekday when that was
  // observed, else the same kind of day (working or rest), else any day.
  Slot* slotFor(TDateTime date, int hour) {
    if (Slot& s = byWeekday_[slot(DayOfWeek(date), hour)]; s.seen > 0) return &s;
    if (Slot& s = byKind_[slot(IsRestDay(holidays_, date) ? 1 : 0, hour)]; s.seen > 0) return &s;
    if (Slot& s = byHour_[static_cast<std::size_t>(hour)]; s.seen > 0) return &s;
    return nullptr;
  }

 private:
  static constexpr std::size_t kHoursOfDay = 24;
  static std::size_t slot(int day, int hour) {
    return static_cast<std::size_t>(day) * kHoursOfDay + static_cast<std::size_t>(hour);
  }
  const THolidayList& holidays_;
  std::array<Slot, 8 * kHoursOfDay> byWeekday_{};  // DayOfWeek 1..7
  std::array<Slot, 2 * kHoursOfDay> byKind_{};     // working day, rest day
  std::array<Slot, kHoursOfDay> byHour_{};
};

// The usage of one record for the spread of the days: its traffic under a
// traffic tariff, else its line time.
long double usageOf(const TFeeRecord& r, bool traffic) {
  if (traffic) return static_cast<long double>(r.bytesReceived) + static_cast<long double>(r.bytesSent);
  return static_cast<long double>(SecondsBetweenParts(r.startDate, r.dialTime, r.endDate, r.hangupTime));
}

}  // namespace

std::string ForecastAmountText(long double amount) {
  char buf[64];
  const long double cents = std::round(amount * 100);
  std::snprintf(buf, sizeof buf, "%.2Lf", cents == 0 ? 0.0L : cents / 100);
  return buf;
}

std::string ForecastRangeText(long double low, long double high) {
  const std::string a = ForecastAmountText(low), b = ForecastAmountText(high);
  return a == b ? a : a + "–" + b;
}

ForecastInput MachineForecastInput(std::vector<std::string> accountNames) {
  ForecastInput input;
  input.recordDir = FeeDirectory();
  input.accountNames = std::move(accountNames);
  input.defaultAccount = GetDefaultAccount();
  const HolidayMarkers markers = ReadHolidayMarkers();
  LoadSpecialLists(input.holidays, input.specials, markers.month, markers.day);
  input.now = Now();
  return input;
}

ForecastResult ForecastAccounts(const ForecastInput& input) {
  ForecastResult result;
  const std::shared_ptr<const TTariffSnapshot> snapshot =
      SnapshotOrLoad(input.snapshot, input.accountNames, input.defaultAccount, input.specials, input.holidays);

  // The open period as the monitor's totals see it.
  const int count = static_cast<int>(std::min<std::size_t>(input.accountNames.size(), kMaxAccounts));
  TAccountList table;
  table.count = count;
  for (int i = 0; i < count; ++i) table.slot[static_cast<std::size_t>(i)].accountName = input.accountNames[i];
  PriceWalkInput walk;
  walk.files = OpenPeriodPricingFiles(input.recordDir, &walk.settledFiles);
  walk.accountNames = input.accountNames;
  walk.defaultAccount = input.defaultAccount;
  walk.snapshot = snapshot;
  walk.today = DateOf(input.now);
  walk.addCarryOver = true;
  walk.terminate = input.terminate;
  std::vector<std::vector<AccountRecord>> records(static_cast<std::size_t>(count));
  TDateTime earliest = 0;
  bool anyRecord = false;
  PriceWalkCheckpoint end;
  const PriceWalkTotals totals = PriceRecordFilesFrom(walk, table, nullptr, &end, [&](const PricedRecord& p) {
    if (!p.readable || p.skipped || p.settled) return;
    if (!anyRecord || p.record.startDate < earliest) earliest = DateOf(p.record.startDate);
    anyRecord = true;
    if (p.accountIndex < count)
      records[static_cast<std::size_t>(p.accountIndex)].push_back({p.record, p.item.totalFee});
  });
  result.failedFiles = totals.failedFiles;
  result.terminated = totals.terminated;
  // A walk cut short leaves no checkpoint; its package flags are then
  // unknown and taken as still open.
  const bool walkedThrough = !end.files.empty();

  const TDateTime today = DateOf(input.now);
  const long long nowSeconds = DaysToSeconds(input.now);
  const long long observedEnd = nowSeconds / kHour * kHour;
  const long long continueFrom = (nowSeconds + kHour - 1) / kHour * kHour;

  for (int i = 0; i < count && !result.terminated; ++i) {
    const auto ix = static_cast<std::size_t>(i);
    AccountForecast f;
    f.account = input.accountNames[ix];
    f.accountIndex = i;
    const int day = ix < input.settlementDays.size() ? input.settlementDays[ix] : ReadBalanceSettings(f.account).day;
    BillingPeriod(today, day, &f.periodStart, &f.periodEnd);

    const TAccountTariff* own = snapshot->Find(platform::stripSpace(f.account));
    // The fixed monthly phone amount is billed as a whole, not per record.
    const long double fixedAmount = table.slot[ix].carryFee + (own && own->phoneQuotaOn ? own->phoneQuota : 0.0L);
    const std::vector<AccountRecord>& mine = records[ix];
    long double priced = 0;
    for (const AccountRecord& r : mine) priced += r.fee;
    f.feeSoFar = priced + fixedAmount;
    f.forecast = f.low = f.high = f.feeSoFar;

    // The history begins with the period, or with the first record when
    // metering began later; no record at all is no history.
    const TDateTime historyStart = anyRecord ? std::max(f.periodStart, earliest) : today;
    f.historyDays = static_cast<int>(std::max(0.0, today - historyStart));
    if (f.historyDays < kForecastMinimumDays) {
      result.accounts.push_back(std::move(f));
      continue;
    }
    f.enough = true;

    // Synthetic records, hour by hour from the next whole hour to the end
    // of the period. Each hour adds its slot's connections per observed
    // hour to a running count; each whole one is a connection, modelled on
    // the slot's records in turn.
    UsagePattern pattern(mine, historyStart, observedEnd, snapshot->holidays());
    struct Planned {
      std::size_t record;
      TDateTime date;
    };
    std::vector<Planned> planned;
    const long long periodEndSeconds = DaysToSeconds(f.periodEnd + 1);
    long double due = 0.5L;  // rounds the expected count rather than truncating it
    for (long long at = continueFrom; at < periodEndSeconds; at += kHour) {
      const long long dayNumber = at / kDay;  // the whole day `at` falls in
      const TDateTime date = static_cast<double>(dayNumber);
      UsagePattern::Slot* s = pattern.slotFor(date, static_cast<int>((at % kDay) / kHour));
      if (!s || s->records.empty()) continue;
      due += static_cast<long double>(s->records.size()) / static_cast<long double>(s->seen);
      for (; due >= 1; due -= 1) planned.push_back({s->records[s->used++ % s->records.size()], date});
    }
    f.syntheticRecords = static_cast<int>(planned.size());

    // The spread of the days: one standard deviation of the remaining
    // period's usage, from the past days' mean and deviation (the error of
    // the mean over the remaining days plus the days' own variation).
    const bool traffic = own && own->fluxOn;
    std::vector<long double> days(static_cast<std::size_t>(f.historyDays), 0.0L);
    for (const AccountRecord& r : mine) {
      const long long d = static_cast<long long>(DateOf(r.record.startDate) - historyStart);
      if (d >= 0 && d < f.historyDays) days[static_cast<std::size_t>(d)] += usageOf(r.record, traffic);
    }
    long double mean = 0;
    for (long double u : days) mean += u;
    mean /= static_cast<long double>(days.size());
    long double variance = 0;
    for (long double u : days) variance += (u - mean) * (u - mean);
    variance /= static_cast<long double>(days.size() - 1);
    const long double remaining = static_cast<long double>(periodEndSeconds - continueFrom) / kDay;
    long double spread = 0;
    if (mean > 0 && remaining > 0)
      spread =
          std::sqrt(variance) / mean * std::sqrt(1.0L / static_cast<long double>(f.historyDays) + 1.0L / remaining);

    // Day of the period of each synthetic record, for the chart.
    const std::size_t periodDays = static_cast<std::size_t>(f.periodEnd - f.periodStart + 1);
    std::vector<long double> dayFee(periodDays, 0.0L);
    long double before = fixedAmount;
    for (const AccountRecord& r : mine) {
      const long long d = static_cast<long long>(DateOf(r.record.startDate) - f.periodStart);
      if (d < 0)
        before += r.fee;  // an earlier record still in the open period
      else if (d < static_cast<long long>(periodDays))
        dayFee[static_cast<std::size_t>(d)] += r.fee;
    }

    auto run = [&](long double factor, bool keep) {
      Continuation c(*snapshot, input, table, walkedThrough && table.slot[ix].packageExhausted);
      long double sum = 0;
      for (const Planned& p : planned) {
        if (factor <= 0) break;
        const TFeeRecord r = moved(mine[p.record].record, p.date, factor);
        const Continuation::Priced one = c.price(r);
        sum += one.total;
        if (keep) {
          f.packageFee += one.package;
          f.overTimeFee += one.overTime;
          const long long d = static_cast<long long>(p.date - f.periodStart);
          if (d >= 0 && d < static_cast<long long>(periodDays)) dayFee[static_cast<std::size_t>(d)] += one.total;
        }
      }
      return f.feeSoFar + sum;
    };
    f.forecast = run(1, true);
    const long double low = run(std::max(0.0L, 1 - spread), false);
    const long double high = run(1 + spread, false);
    f.low = std::min({low, high, f.forecast});
    f.high = std::max({low, high, f.forecast});

    f.startFee = before;
    f.cumulative.resize(periodDays);
    long double running = before;
    for (std::size_t d = 0; d < periodDays; ++d) f.cumulative[d] = running += dayFee[d];
    f.actualDays = static_cast<int>(std::clamp<long long>(static_cast<long long>(today - f.periodStart) + 1, 0,
                                                          static_cast<long long>(periodDays)));
    result.accounts.push_back(std::move(f));
  }
  return result;
}

}  // namespace tarrivo::core
