// The network charge of a record and the pricing entry point.

#include "core/pricing/netfee.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/pricing/phonefee.h"
#include "core/text/pub.h"

namespace tarrivo::core {

namespace {

// Megabytes of a byte count, rounded up.
long long ceilMegabytes(long long bytes) {
  constexpr long long kMB = 1000LL * 1000;
  // Rounds a positive count up to whole decimal megabytes: 1 byte gives 1, 1,000,000 gives 1,
  // 1,000,001 gives 2, and 0 gives 0.
  return bytes > 0 ? (bytes - 1) / kMB + 1 : bytes / kMB;
}

// The first traffic tier whose range holds `over` (megabytes above the base
// allowance), or -1.
int findTier(const TAccountTariff& t, long long over) {
  // Bounded by both the tariff's count and the array size; ranges are half-open, from <= over <
  // to.
  for (int i = 0; i < t.fluxTierCount && i < kMaxFluxTiers; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const long double o = static_cast<long double>(over);
    if (t.fluxTierFrom[k] <= o && o < t.fluxTierTo[k]) return i;
  }
  return -1;
}

// Counts the record's traffic into the month and, when the traffic tariff is
// on, gives its charge (the time tariff does not apply then).
TNetFeeResult trafficFee(const TFeeRecord& record, std::int32_t& trafficTotal, const TAccountTariff& t,
                         long double& monthNetFee) {
  TNetFeeResult r;
  const long long bytes = static_cast<long long>(record.bytesReceived) + record.bytesSent;
  // trafficTotal grows by bytes / 1000 per record; oldTotal and newTotal are its thousands before
  // and after this record.
  const long long oldTotal = trafficTotal / 1000;
  trafficTotal = static_cast<std::int32_t>(trafficTotal + bytes / 1000);
  const long long newTotal = trafficTotal / 1000;
  const long long mb = ceilMegabytes(bytes);
  const long long base = t.fluxBaseAmount;
  // The megabytes above the allowance when this record takes the month across it: base 100, old
  // total 98 and mb 5 give crossing 3, leaving 2 MB at the base rate.
  const long long crossing = (oldTotal <= base && base < oldTotal + mb) ? oldTotal + mb - base : 0;
  // The month's traffic was already counted above, so it grows even when the traffic tariff is
  // off.
  if (!t.fluxOn) return r;

  // An allowance of 0 MB has no price per megabyte (rather than an infinite one).
  const long double perBaseMB = base != 0 ? t.fluxBaseFee / static_cast<long double>(base) : 0.0L;
  long double fee = 0;
  if (crossing > 0) {
    fee = perBaseMB * static_cast<long double>(mb - crossing);
    r.withinBase = false;
    // The tier is chosen by the month's total above the base after this record, and the crossing
    // megabytes take its price only when that tier is on.
    const int tier = findTier(t, newTotal - base);
    if (tier >= 0 && t.fluxTierOn[static_cast<std::size_t>(tier)] == 1.0L) {
      fee += static_cast<long double>(crossing) * t.fluxTierPrice[static_cast<std::size_t>(tier)];
      monthNetFee += fee;
    }
  } else if (base >= newTotal) {
    fee = perBaseMB * static_cast<long double>(mb);
    monthNetFee = t.fluxBaseFee;
    r.withinBase = true;
  } else if (t.fluxTierCount > 0) {
    r.withinBase = false;
    const int tier = findTier(t, newTotal - base);
    if (tier >= 0 && t.fluxTierOn[static_cast<std::size_t>(tier)] == 1.0L) {
      fee = static_cast<long double>(mb) * t.fluxTierPrice[static_cast<std::size_t>(tier)];
      monthNetFee += fee;
    }
  }
  r.fee = fee;
  return r;
}

long double weighted(long long seconds, std::int32_t percent) {
  // 600 s at 50 percent gives 300; the product is taken in long long before dividing.
  return static_cast<long double>(seconds * percent) / 100.0L;
}

}  // namespace

long long RoundToUnit(long long seconds, int kind) {
  // Rounds up to whole hours or minutes by unit kind; any other kind keeps exact seconds. With
  // minutes, 61 s gives 120.
  switch (kind) {
    case kUnitHours:
      return CeilHours(seconds) * 3600;
    case kUnitMinutes:
      return CeilMinutes(seconds) * 60;
    default:
      return seconds;
  }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A two-character part of a holiday text; 1 when it is no number.
int holidayPart(std::string_view part) {
  // Two digits are read directly; anything else goes through StrToIntDef with 1 as fallback.
  if (part.size() == 2 && isDigit(part[0]) && isDigit(part[1])) return (part[0] - '0') * 10 + (part[1] - '0');
  return StrToIntDef(part, 1);
}

}  // namespace

bool IsHoliday(const THolidayList& holidays, TDateTime date) {
  if (holidays.empty()) return false;
  int year = 0, month = 0, day = 0;
  DecodeDate(date, &year, &month, &day);
  // Month and day packed as MMDD, so 1 October gives 1001.
  const int wanted = month * 100 + day;
  for (const std::string& entry : holidays) {
    if (entry.empty()) continue;
    const std::string_view e(entry);
    // A four-digit prefix is taken as MMDD, and only those four digits are compared.
    if (e.size() >= 4 && isDigit(e[0]) && isDigit(e[1]) && isDigit(e[2]) && isDigit(e[3])) {
      // The stored form MMDD, compared without parsing each part apart.
      if (((e[0] - '0') * 10 + (e[1] - '0')) * 100 + (e[2] - '0') * 10 + (e[3] - '0') == wanted) return true;
      continue;
    }
    // Otherwise month and day come from the first two and next two characters, each 1 when
    // unreadable; a text of two characters or fewer means day 1.
    const int m = holidayPart(e.substr(0, 2));
    const int d = e.size() > 2 ? holidayPart(e.substr(2, 2)) : 1;
    if (m == month && d == day) return true;
  }
  return false;
}

bool IsRestDay(const THolidayList& holidays, TDateTime date) {
  const int dow = DayOfWeek(date);
  // Days 1 and 7 of DayOfWeek count as rest days, along with listed holidays.
  return dow == 1 || dow == 7 || IsHoliday(holidays, date);
}

TRecordCalendar::TRecordCalendar(const THolidayList& holidays, const TFeeRecord& record)
    : holidays_(holidays), keeps_(true) {
  // Presets the two dates and two spans a record asks about, so their answers can be cached on
  // first use.
  days_[0].date = record.startDate;
  days_[1].date = record.endDate;
  spans_[0].dateA = record.startDate;
  spans_[0].timeA = record.dialTime;
  spans_[0].dateB = record.endDate;
  spans_[0].timeB = record.hangupTime;
  spans_[1].dateA = record.startDate;
  spans_[1].timeA = record.onlineTime;
  spans_[1].dateB = record.endDate;
  spans_[1].timeB = record.offlineTime;
}

bool TRecordCalendar::IsRestDay(TDateTime date) const {
  if (keeps_) {
    for (Day& d : days_) {
      if (d.date != date) continue;
      // A negative `rest` means not yet computed.
      if (d.rest < 0) {
        // A record mostly starts and ends on one date: asked once for both.
        const Day& other = days_[&d == &days_[0] ? 1 : 0];
        d.rest = other.rest >= 0 && other.date == date ? other.rest
                                                       : static_cast<signed char>(core::IsRestDay(holidays_, date));
      }
      return d.rest != 0;
    }
  }
  return core::IsRestDay(holidays_, date);
}

long long TRecordCalendar::SecondsBetweenParts(TDateTime dateA, TDateTime timeA, TDateTime dateB,
                                               TDateTime timeB) const {
  if (keeps_) {
    for (Span& s : spans_) {
      // Only the record's two preset spans are cached; other parts, such as times moved by the
      // first-period shift or TrimHolidayEnds, are computed directly.
      if (s.dateA != dateA || s.timeA != timeA || s.dateB != dateB || s.timeB != timeB) continue;
      if (!s.known) {
        s.seconds = core::SecondsBetweenParts(dateA, timeA, dateB, timeB);
        s.known = true;
      }
      return s.seconds;
    }
  }
  return core::SecondsBetweenParts(dateA, timeA, dateB, timeB);
}

long long WindowSeconds(const THolidayList& holidays, bool holidaySwitch, TDateTime windowStart, TDateTime windowEnd,
                        TDateTime onlineTime, TDateTime offlineTime, TDateTime endDate, TDateTime startDate) {
  return WindowSeconds(TRecordCalendar(holidays), holidaySwitch, windowStart, windowEnd, onlineTime, offlineTime,
                       endDate, startDate);
}

long long WindowSeconds(const TRecordCalendar& calendar, bool holidaySwitch, TDateTime windowStart, TDateTime windowEnd,
                        TDateTime onlineTime, TDateTime offlineTime, TDateTime endDate, TDateTime startDate) {
  // c0..c1 is the connection in absolute time; the result is its overlap with the window w0..w1.
  const TDateTime c0 = startDate + onlineTime;
  const TDateTime c1 = endDate + offlineTime;
  TDateTime w0 = 0, w1 = 0;
  // A window that does not cross midnight opens on the start date and closes on the end date.
  if (windowStart <= windowEnd) {
    w0 = startDate + windowStart;
    w1 = endDate + windowEnd;
  } else if (windowStart <= offlineTime && windowEnd <= offlineTime) {
    // Across midnight, the connection ending after the window opened that evening.
    w0 = endDate + windowStart;
    w1 = endDate + 1 + windowEnd;
  } else {
    // Otherwise the window is taken as opened the evening before the end date and closing on it.
    w0 = endDate - 1 + windowStart;
    w1 = endDate + windowEnd;
  }
  // On a rest start or end date the window widens to the connection's edge on that side, so
  // rest-day time falls inside it.
  if (holidaySwitch) {
    if (calendar.IsRestDay(startDate)) w0 = c0;
    if (calendar.IsRestDay(endDate)) w1 = c1;
  }
  const TDateTime lo = std::max(c0, w0);
  const TDateTime hi = std::min(c1, w1);
  // No overlap gives 0 rather than a negative count.
  return hi > lo ? SecondsBetween(lo, hi) : 0;
}

void TrimHolidayEnds(TDateTime& startDate, TDateTime& endDate, TDateTime& onlineTime, TDateTime& offlineTime,
                     bool holidaySwitch, const THolidayList& holidays) {
  TrimHolidayEnds(startDate, endDate, onlineTime, offlineTime, holidaySwitch, TRecordCalendar(holidays));
}

void TrimHolidayEnds(TDateTime& startDate, TDateTime& endDate, TDateTime& onlineTime, TDateTime& offlineTime,
                     bool holidaySwitch, const TRecordCalendar& calendar) {
  if (!holidaySwitch) return;
  TDateTime c0 = startDate + onlineTime;
  TDateTime c1 = endDate + offlineTime;
  const bool trimStart = calendar.IsRestDay(startDate);
  const bool trimEnd = calendar.IsRestDay(endDate);
  // A start on a rest day moves to the next midnight, never past the end: online Saturday 22:00
  // until Monday 01:00 restarts at Sunday 00:00.
  if (trimStart) c0 = std::min(DateOf(startDate) + 1, c1);
  // An end on a rest day is cut back to 23:59 of the day before, never before the new start.
  if (trimEnd) c1 = std::max(DateOf(endDate) - 1 + EncodeTime(23, 59, 0), c0);
  if (trimStart) {
    // Date and time parts are rebuilt from the moved instants.
    startDate = DateOf(c0);
    onlineTime = c0 - startDate;
  }
  if (trimEnd) {
    endDate = DateOf(c1);
    offlineTime = c1 - endDate;
  }
}

TNetFeeResult ComputeNetFee(const TFeeRecord& record, std::int64_t& netSecondsTotal, std::int32_t& trafficTotal,
                            const TAccountTariff& t, const THolidayList& holidays, bool& packageExhausted,
                            long double& monthNetFee) {
  return ComputeNetFee(record, TRecordCalendar(holidays), netSecondsTotal, trafficTotal, t, packageExhausted,
                       monthNetFee);
}

TNetFeeResult ComputeNetFee(const TFeeRecord& record, const TRecordCalendar& calendar, std::int64_t& netSecondsTotal,
                            std::int32_t& trafficTotal, const TAccountTariff& t, bool& packageExhausted,
                            long double& monthNetFee) {
  // Markers other than a network part or the network charge alone carry no
  // network charge.
  if (record.lineSpeed < 0 && record.lineSpeed != kLineSettledNet && record.lineSpeed != kLineNetOnly)
    return TNetFeeResult{};

  // Traffic is counted into the month always; the traffic tariff, when on,
  // alone decides the charge.
  const TNetFeeResult traffic = trafficFee(record, trafficTotal, t, monthNetFee);
  // With the traffic tariff on, the time-based charge below is never computed.
  if (t.fluxOn) return traffic;

  TNetFeeResult r;
  // Working copies: the first-period shift and TrimHolidayEnds move these, not the record.
  TDateTime startDate = record.startDate, onlineTime = record.onlineTime;
  TDateTime endDate = record.endDate, offlineTime = record.offlineTime;

  if (t.netFirstPeriodOn) {
    const long long seconds = calendar.SecondsBetweenParts(startDate, onlineTime, endDate, offlineTime);
    // At most 180 s pays the first-period rate alone, counted in minutes rounded up: 125 s charges
    // 180 seconds.
    if (seconds <= 180) {
      const long long minutes = CeilMinutes(seconds);
      r.fee = t.netFirstPeriodRate;
      r.chargedSeconds = ItemCount(minutes * 60);
      netSecondsTotal += minutes * 60;
      // The month's net fee includes every record's charge.
      monthNetFee += r.fee;
      return r;
    }
    // The first three minutes are paid by the first-period rate.
    const long long online = TimeOfDaySeconds(onlineTime);
    // Moving the online time on by 180 s may pass the day's last second; the time then continues
    // on the next date.
    if (online + 180 > 86399) {
      onlineTime = SecondsToTimeOfDay(online + 180 - 86399);
      startDate += 1;
    } else {
      onlineTime += SecondsToDays(180);
    }
  }

  const int kind = t.netUnitKind;
  // Both stay 0 when no discount applies.
  long long discounted = 0;  // D
  long double weight = 0;    // W
  if (t.netWindows.count > 0) {
    // The connection is first measured against a window from the start date's midnight to the end
    // date's midnight, widened on rest days when netHoliday is set; that part pays netPayPercent.
    const long long k = WindowSeconds(calendar, t.netHoliday, 0, 0, onlineTime, offlineTime, endDate, startDate);
    if (k > 0) {
      const long long rounded = RoundToUnit(k, kind);
      discounted += rounded;
      weight += weighted(rounded, t.netPayPercent);
    }
    // Only when time remains beyond that part are the ends trimmed off rest days and the rest
    // measured against each window with its own pay percent.
    if (calendar.SecondsBetweenParts(startDate, onlineTime, endDate, offlineTime) > k) {
      TrimHolidayEnds(startDate, endDate, onlineTime, offlineTime, t.netHoliday, calendar);
      // Capped at kMaxDiscountWindows, so a larger stored count cannot index past the arrays.
      const int n = std::min(t.netWindows.count, kMaxDiscountWindows);
      for (int i = 0; i < n; ++i) {
        const auto w = static_cast<std::size_t>(i);
        const long long s = WindowSeconds(calendar, false, t.netWindows.start[w], t.netWindows.end[w], onlineTime,
                                          offlineTime, endDate, startDate);
        if (s > 0) {
          const long long rounded = RoundToUnit(s, kind);
          discounted += rounded;
          weight += weighted(rounded, t.netWindows.payPercent[w]);
        }
      }
    }
  } else if (t.netHoliday) {
    const long long k = WindowSeconds(calendar, true, t.netDiscountStart, t.netDiscountEnd, onlineTime, offlineTime,
                                      endDate, startDate);
    if (k > 0) {
      const long long rounded = RoundToUnit(k, kind);
      discounted += rounded;
      weight += weighted(rounded, t.netPayPercent);
    }
  } else if (t.nightOn) {
    const long long k =
        WindowSeconds(calendar, false, t.nightStart, t.nightEnd, onlineTime, offlineTime, endDate, startDate);
    // With nightOn, the fee below leaves the discounted seconds out entirely rather than weighting
    // them.
    discounted = RoundToUnit(k, kind);
    weight = weighted(discounted, t.netPayPercent);
  }

  const long long seconds = calendar.SecondsBetweenParts(startDate, onlineTime, endDate, offlineTime);  // S
  const long long billed = RoundToUnit(seconds, kind);                                                  // B
  const long long minutes = CeilMinutes(seconds);                                                       // M
  // This record's seconds join the month before the over-time test, so the record that reaches the
  // threshold already pays the second rate.
  netSecondsTotal += billed;
  r.chargedSeconds = ItemCount(billed);

  long double rate = t.netRate;
  // Uses netRate2 once the month's minutes, this record included, reach netThreshold: threshold
  // 600 and 36,000 s in the month take the second rate.
  if (t.netOverTimeOn &&
      !(static_cast<long double>(t.netThreshold) > static_cast<long double>(netSecondsTotal) / 60.0L)) {
    rate = t.netRate2;
    r.overTime = true;
  }
  // A unit count of 0 is read as 1, avoiding division by zero.
  const long double count = t.netUnitCount == 0 ? 1.0L : static_cast<long double>(t.netUnitCount);
  long double perSecond = 0;
  switch (kind) {
    case kUnitHours:
      perSecond = rate / (count * 3600);
      break;
    case kUnitMinutes:
      perSecond = rate / (count * 60);
      break;
    default:
      perSecond = rate / count;
  }
  // Billed seconds minus discounted ones pay full rate, discounted ones their weight: billed 3600,
  // discounted 1200 at 50% gives (2400 + 600) times perSecond.
  long double fee = t.nightOn ? perSecond * static_cast<long double>(billed - discounted)
                              : perSecond * (static_cast<long double>(billed - discounted) + weight);
  // Overlapping windows can count a second twice; a connection never earns money.
  if (fee < 0) fee = 0;
  r.discount = discounted > 0;

  // Added after the clamp, for connections longer than 180 s.
  if (t.netFirstPeriodOn) fee += t.netFirstPeriodRate;

  r.cap = t.capOn;
  // A cap zeroes the time charge, but the package logic below can still set a share.
  if (t.capOn) fee = 0;

  if (t.monthPackageOn) {
    r.chargedSeconds = ItemCount(t.countBySeconds ? seconds : minutes * 60);
    // Tried from the largest package down: the smallest one whose hours still
    // cover the month decides, and a smaller, exceeded package does not
    // override it.
    bool covered = false;
    for (int p = 2; p >= 0; --p) {
      const auto i = static_cast<std::size_t>(p);
      if (!t.packageOn[i]) continue;
      const long long total = netSecondsTotal;
      const long long hours = t.packageHours[i];
      // A package without hours has no share to charge (not an infinite one).
      auto share = [&]() -> long double {
        if (hours <= 0) return 0;
        return t.countBySeconds
                   ? t.packageFee[i] / static_cast<long double>(hours * 3600) * static_cast<long double>(seconds)
                   : t.packageFee[i] / static_cast<long double>(hours * 60) * static_cast<long double>(minutes);
      };
      // A negative total also counts as covered; 10 package hours with 30,000 s used is covered,
      // being under 36,000.
      if (total <= hours * 3600 || total < 0) {
        r.package = true;
        covered = true;
        packageExhausted = false;
        // Within the minimum minutes the fee computed above stays; beyond them the record pays its
        // share of the package fee.
        if (!(t.minimumOn && total <= static_cast<long long>(t.minimumMinutes) * 60)) fee = share();
      } else if (covered) {
        continue;
      } else if (packageExhausted) {
        r.package = false;
      } else {
        r.package = true;
        // The first record to exceed the packages pays its share and sets the flag, which later
        // records see through the reference.
        packageExhausted = true;
        fee = share();
      }
    }
  }

  // freeNet applies after the package logic, so the record adds 0 to the month.
  if (t.freeNet) fee = 0;
  monthNetFee += fee;
  r.fee = fee;
  return r;
}

// Later checks override earlier ones, so withinBase has the highest priority and discount the
// lowest.
std::int32_t NetMarkFor(const TNetFeeResult& net, bool packageExhausted) {
  std::int32_t mark = kNetMarkOrdinary;
  if (net.discount) mark = kNetMarkDiscount;
  if (net.overTime) mark = kNetMarkOverTime;
  if (net.package) mark = kNetMarkPackage;
  if (packageExhausted) mark = kNetMarkPackageExhausted;
  if (net.cap) mark = kNetMarkCap;
  if (net.withinBase) mark = kNetMarkWithinBase;
  return mark;
}

void ConvertRecord(const TFeeRecord& record, TFeeItem& item) {
  if (!(item.carryAmount >= 0)) item.carryAmount = 0;  // negative or NaN
  const TFeeRecord* source = &record;
  TFeeRecord error;
  // phoneSeconds -1 selects the error record, whose fields replace the record's; the marker is
  // reset to 0.
  if (item.phoneSeconds == -1) {
    error.phoneDuration = "00:00:00";
    error.accountName = "error!";
    source = &error;
    item.phoneSeconds = 0;
  }
  // Fees and note are cleared here; PriceRecord fills the priced fields afterwards.
  item.phoneFee = 0;
  item.totalFee = 0;
  item.netFee = 0;
  item.note.clear();
  item.serverAddress = source->serverAddress;
  item.localAddress = source->localAddress;
  item.startDate = source->startDate;
  item.dialTime = source->dialTime;
  item.endDate = source->endDate;
  item.hangupTime = source->hangupTime;
  item.onlineTime = source->onlineTime;
  item.offlineTime = source->offlineTime;
  item.bytesReceived = source->bytesReceived;
  item.bytesSent = source->bytesSent;
  item.lineSpeed = source->lineSpeed;
  item.accountName = source->accountName;
  item.phoneMark = kPhoneMarkOrdinary;
  item.netMark = kNetMarkConverted;
}

void PriceRecord(const TFeeRecord& record, int accountIndex, TFeeItem& item, bool restore, const TAccountTariff& tariff,
                 const TSpecialList& specials, const THolidayList& holidays, bool& packageExhausted,
                 TAccountList& accounts, const TCallTariffs* calls) {
  item.phoneMinutes = 0;
  item.phoneUnits = 0;
  item.phoneFee = 0;
  item.totalFee = 0;
  item.netSeconds = 0;
  item.netFee = 0;

  // Phone calls are priced by PricePhoneCall alone and leave the account table untouched.
  if (record.lineSpeed == kLinePhoneCall) {
    if (calls)
      PricePhoneCall(record, item, specials, holidays, *calls);
    else
      PricePhoneCall(record, item, specials, holidays);
    return;
  }

  // An out-of-range index prices into slot 0.
  const auto i = static_cast<std::size_t>(accountIndex >= 0 && accountIndex < kMaxAccounts ? accountIndex : 0);
  TAccountSlot& slot = accounts.slot[i];
  // A record priced only to be shown leaves the account as it found it.
  std::optional<TAccountSlot> saved;
  if (restore) saved = slot;

  const TRecordCalendar calendar(holidays, record);
  TLineCharge phone;
  if (record.lineSpeed == kLineSettledNet) {
    // Its telephone part was settled as a call of its own.
    slot.monthPhoneMinutes = 0;
  } else {
    phone = ComputeLineCharge(record, calendar, slot.monthPhoneMinutes, tariff, specials);
  }
  item.phoneMinutes = phone.billedMinutes;
  item.phoneUnits = phone.units;
  item.phoneSeconds = phone.billedSeconds;
  item.phoneFee = phone.fee;
  item.totalFee = item.phoneFee;
  item.phoneMark = phone.package ? kPhoneMarkPackage : phone.discount ? kPhoneMarkDiscount : kPhoneMarkOrdinary;
  // The phone fee joins the slot before the network part is computed.
  slot.monthPhoneFee += item.phoneFee;

  const TNetFeeResult net = ComputeNetFee(record, calendar, slot.monthNetSeconds, slot.monthTraffic, tariff,
                                          packageExhausted, slot.monthNetFee);
  item.netSeconds = net.chargedSeconds;
  item.netFee = net.fee;
  if (record.lineSpeed == kLineNetOnly) {
    // The network charge alone: the telephone part still counts into the
    // month (so later records price as in every other view), but is not
    // charged here.
    item.phoneFee = 0;
    item.phoneMinutes = 0;
    item.phoneUnits = 0;
    item.phoneSeconds = 0;
    item.phoneMark = kPhoneMarkOrdinary;
  }
  item.totalFee = item.phoneFee + item.netFee;
  // Derived after ComputeNetFee, so it sees the package flag as this record left it.
  item.netMark = NetMarkFor(net, packageExhausted);

  // Restores the slot's running totals; packageExhausted is a separate reference and is not
  // restored here.
  if (saved) slot = std::move(*saved);
}

namespace {

// A date and time of day moved on by whole seconds.
void moveOn(TDateTime& date, TDateTime& time, long long seconds) {
  // Works in whole seconds from the date's day number, so passing midnight carries into the date:
  // 23:59:30 plus 45 s gives 00:00:15 of the next day.
  const long long at = static_cast<long long>(std::llround(DateOf(date))) * 86400 + TimeOfDaySeconds(time) + seconds;
  const long long day = at / 86400;  // the whole day `at` falls in
  date = static_cast<double>(day);
  time = SecondsToTimeOfDay(at % 86400);
}

}  // namespace

void PriceRunningRecord(const TFeeRecord& record, int accountIndex, TFeeItem& item, const TAccountTariff& tariff,
                        const TSpecialList& specials, const THolidayList& holidays, TAccountList& accounts,
                        const TCallTariffs* calls) {
  const auto i = static_cast<std::size_t>(accountIndex >= 0 && accountIndex < kMaxAccounts ? accountIndex : 0);
  // The flag stays the period's: a tick's pricing must not change how the
  // next tick, or the written record, is priced.
  bool exhausted = accounts.slot[i].packageExhausted;
  // restore keeps the slot as it was and the local copy keeps the period's flag, so repeated ticks
  // price alike.
  PriceRecord(record, accountIndex, item, /*restore=*/true, tariff, specials, holidays, exhausted, accounts, calls);
  if (record.lineSpeed == kLinePhoneCall) return;

  constexpr long long kFirstPeriod = 180;
  const long long online = SecondsBetweenParts(record.startDate, record.onlineTime, record.endDate, record.offlineTime);
  const long long line = SecondsBetweenParts(record.startDate, record.dialTime, record.endDate, record.hangupTime);
  const bool netFirst = tariff.netFirstPeriodOn && online <= kFirstPeriod;
  const bool phoneFirst = tariff.firstPeriodOn && line <= kFirstPeriod;
  // Only a connection still inside a first period is priced a second time.
  if (!netFirst && !phoneFirst) return;

  // The same connection one second past its first three minutes.
  const long long later = std::max({kFirstPeriod + 1 - online, kFirstPeriod + 1 - line, 0LL});
  TFeeRecord past = record;
  TDateTime endDate = record.endDate;
  moveOn(endDate, past.hangupTime, later);
  TDateTime offlineDate = record.endDate;
  // Offline moves from the record's end date too, but its date result is discarded; past.endDate
  // follows the hang-up time.
  moveOn(offlineDate, past.offlineTime, later);
  past.endDate = endDate;
  past.phoneDuration = SecondsToHHMMSS(HMSTextToSeconds(record.phoneDuration) + later);
  TFeeItem after;
  ConvertRecord(past, after);
  exhausted = accounts.slot[i].packageExhausted;
  PriceRecord(past, accountIndex, after, /*restore=*/true, tariff, specials, holidays, exhausted, accounts, calls);
  // Each part keeps the lower of the two charges, so the running item never shows more than the
  // same connection just past its first period.
  if (after.phoneFee < item.phoneFee) item.phoneFee = after.phoneFee;
  if (after.netFee < item.netFee) item.netFee = after.netFee;
  item.totalFee = item.phoneFee + item.netFee;
}

}  // namespace tarrivo::core
