// The telephone charge of a connection's line time and of telephone calls.

#include "core/pricing/phonefee.h"

#include <algorithm>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/registry.h"

namespace tarrivo::core {

namespace {

// An empty list matches nothing. Otherwise both sides are trimmed and compared without regard to
// case, so " 110" and "110" count as the same number.
bool isSpecialNumber(const TSpecialList& specials, std::string_view number) {
  if (specials.empty()) return false;
  const std::string n = Trim(number);
  for (const std::string& s : specials)
    if (SameTextNoCase(Trim(s), n)) return true;
  return false;
}

// Moves the start of the line time 180 seconds later (the first three
// minutes are paid by the first-period price). Past 23:59:59 it continues
// after midnight of the next day.
void skipFirstThreeMinutes(TDateTime& startDate, TDateTime& dialTime) {
  // The wrap subtracts 86399, so a dial time of 86300 seconds (23:58:20) becomes 81 seconds
  // (00:01:21) on the next day.
  const long long dial = TimeOfDaySeconds(dialTime);
  if (dial + 180 > 86399) {
    dialTime = SecondsToTimeOfDay(dial + 180 - 86399);
    startDate += 1;
  } else {
    dialTime += SecondsToDays(180);
  }
}

// Billed minutes are the units times the unit length. For the seconds kind the length is first
// divided by 60 in integer steps. For example, a 90-second unit over 4 units gives (90/60)*4 = 4.
std::int32_t billedMinutesOf(std::int32_t units, std::int32_t count, std::int32_t kind) {
  const long long u = units;
  switch (kind) {
    case kUnitHours:
      return ItemCount(u * count * 60);
    case kUnitMinutes:
      return ItemCount(u * count);
    default:
      return ItemCount((count / 60) * u);
  }
}

// Units scaled by a pay percent, kept fractional. For example, 5 units at 60 gives 3.0.
long double weightedUnits(std::int32_t units, std::int32_t percent) {
  return static_cast<long double>(static_cast<long long>(units) * percent) / 100.0L;
}

}  // namespace

// The unit length is turned into minutes: hours times 60, and seconds divided by 60 in integer
// steps. A length under one minute, including 0 or negative counts, becomes 1. Started units are
// then counted by ceiling division. For example, 7 minutes with a 3-minute unit gives 2 whole
// units plus 1, so 3.
std::int32_t CountUnits(long long minutes, std::int32_t count, std::int32_t kind) {
  long long length = count;
  if (kind == kUnitHours)
    length = static_cast<long long>(count) * 60;
  else if (kind == kUnitSeconds)
    length = count / 60;
  if (length < 1) length = 1;
  return ItemCount(minutes % length == 0 ? minutes / length : minutes / length + 1);
}

// A count of 0 is read as 1 so that the division cannot be by zero. The price per unit becomes a
// price per minute. For example, 6 per 2 hours gives 6/120 = 0.05, and 0.5 per 30 seconds gives 1.
// An unknown kind keeps its price but still becomes one minute.
void ToMinuteRate(std::int32_t& kind, std::int32_t& count, long double& price) {
  if (count == 0) count = 1;
  switch (kind) {
    case kUnitHours:
      price = price / (static_cast<long double>(count) * 60);
      break;
    case kUnitMinutes:
      price = price / count;
      break;
    case kUnitSeconds:
      price = price * 60 / count;
      break;
    default:
      break;
  }
  kind = kUnitMinutes;
  count = 1;
}

// Both lists are cleared first, so a key that cannot be opened leaves its list empty. Special
// numbers are the value names as stored. Holiday names have every occurrence of each marker
// removed. An empty marker is skipped because find("") always matches and the erase loop would
// never end.
void LoadSpecialLists(THolidayList& holidays, TSpecialList& specials, std::string_view monthMarker,
                      std::string_view dayMarker) {
  holidays.clear();
  specials.clear();
  {
    const RegKey key = settings::OpenKey(settings::specdial::key, {}, true);
    if (key.isOpen())
      for (const platform::RegValue& v : platform::RegListValues(key.handle())) specials.push_back(v.name);
  }
  const RegKey key = settings::OpenKey(settings::holiday::key, {}, true);
  if (!key.isOpen()) return;
  for (const platform::RegValue& v : platform::RegListValues(key.handle())) {
    std::string name = v.name;
    for (std::string_view marker : {monthMarker, dayMarker}) {
      if (marker.empty()) continue;
      for (std::size_t at; (at = name.find(marker)) != std::string::npos;) name.erase(at, marker.size());
    }
    holidays.push_back(std::move(name));
  }
}

// When the key cannot be opened, the window start and end are set to the same value and the other
// fields keep their defaults. The stored agio rate is a discount, so a rate of 30 leaves a pay
// percent of 70.
TLocalCallTariff LoadLocalCallTariff() {
  TLocalCallTariff t;
  namespace local = settings::local;
  const RegKey key = settings::OpenKey(local::key, {}, true);
  if (!key.isOpen()) {
    t.windowStart = t.windowEnd = Time();
    return t;
  }
  t.price = settings::Read(key, local::fees);
  t.payPercent = 100 - settings::Read(key, local::agioRate);
  t.windowStart = settings::Read(key, local::agioSitem);
  t.windowEnd = settings::Read(key, local::agioEitem);
  t.unitCount = settings::Read(key, local::times);
  t.unitKind = settings::Read(key, local::cblphour);
  t.holiday = settings::Read(key, local::agioHoliday);
  t.firstCallOn = settings::Read(key, local::chkFirstCall);
  t.firstCallPrice = settings::Read(key, local::FirstCall);
  return t;
}

// A standard has two windows, each with its own pay percent, again stored as 100 minus the agio.
// Only the international standard reads a holiday switch; the domestic one always gets false here.
TCallStandard LoadCallStandard(bool international) {
  TCallStandard s;
  namespace intl = settings::international;
  namespace dom = settings::domestic;
  // The two standards hold the same values under their own keys.
  const auto pick = [international](const auto& i, const auto& d) -> const auto& { return international ? i : d; };
  const RegKey key = settings::OpenKey(pick(intl::key, dom::key));
  if (!key.isOpen()) {
    s.start1 = s.stop1 = s.start2 = s.stop2 = Time();
    return s;
  }
  s.start1 = settings::Read(key, pick(intl::timeStart1, dom::timeStart1));
  s.stop1 = settings::Read(key, pick(intl::timeStop1, dom::timeStop1));
  s.payPercent1 = 100 - settings::Read(key, pick(intl::everyDayAgio, dom::everyDayAgio));
  s.start2 = settings::Read(key, pick(intl::timeStart2, dom::timeStart2));
  s.stop2 = settings::Read(key, pick(intl::timeStop2, dom::timeStop2));
  s.payPercent2 = 100 - settings::Read(key, pick(intl::SpecialDayAgio, dom::SpecialDayAgio));
  s.unitCount = settings::Read(key, pick(intl::Pwhile, dom::Pwhile));
  s.unitKind = settings::Read(key, pick(intl::cbdphour, dom::cbdphour));
  s.holiday = international ? settings::Read(key, intl::chkHoliday) : false;
  return s;
}

namespace {

// A code's data: name "[" price "]".
TCallCode callCodeOf(std::string code, std::string_view data) {
  // Text before '[' is the name, and the whole text when there is no '['. The price is read from
  // the text after '[' up to ']', or to the end when ']' is missing. For example, "City[0.30]"
  // gives the name "City" and the price of "0.30".
  const std::size_t open = data.find('[');
  TCallCode c;
  c.code = std::move(code);
  c.name = std::string(data.substr(0, open));
  if (open != std::string::npos) {
    const std::size_t close = data.find(']', open + 1);
    c.price = MoneyFromText(
        data.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  }
  return c;
}

const settings::TextSetting& callCodeEntry(bool international) {
  return international ? settings::internationalarea::code : settings::domesticarea::code;
}

}  // namespace

// The first listed value whose trimmed name occurs anywhere in the number wins. This is a
// substring test, not a prefix test, so the registry's listing order decides between overlapping
// codes. Empty names are skipped, and `match` may be null when only the answer is wanted.
bool FindCallCode(bool international, std::string_view number, TCallCode* match) {
  const auto& entry = callCodeEntry(international);
  const RegKey key = settings::OpenKey(*entry.key);
  if (!key.isOpen()) return false;
  for (const platform::RegValue& v : platform::RegListValues(key.handle())) {
    const std::string& name = v.name;
    std::string code = Trim(name);
    if (code.empty() || number.find(code) == std::string_view::npos) continue;
    TCallCode c = callCodeOf(std::move(code), settings::Read(key, entry, {name}));
    if (match) *match = std::move(c);
    return true;
  }
  return false;
}

// Parses every non-empty code in listing order, so a search over the vector finds the same first
// match as the registry search.
std::vector<TCallCode> LoadCallCodes(bool international) {
  std::vector<TCallCode> codes;
  const auto& entry = callCodeEntry(international);
  const RegKey key = settings::OpenKey(*entry.key);
  if (!key.isOpen()) return codes;
  for (const platform::RegValue& v : platform::RegListValues(key.handle())) {
    std::string code = Trim(v.name);
    if (code.empty()) continue;
    codes.push_back(callCodeOf(std::move(code), settings::Read(key, entry, {v.name})));
  }
  return codes;
}

// The returned pointer points into `codes` and stays valid only while that vector is unchanged.
const TCallCode* FindCallCode(const std::vector<TCallCode>& codes, std::string_view number) {
  for (const TCallCode& c : codes)
    if (number.find(c.code) != std::string_view::npos) return &c;
  return nullptr;
}

// Reads all five call tariff parts at once, so that many calls can be priced without a registry
// read per call.
TCallTariffs LoadCallTariffs() {
  TCallTariffs t;
  t.local = LoadLocalCallTariff();
  t.domesticCodes = LoadCallCodes(false);
  t.internationalCodes = LoadCallCodes(true);
  t.domestic = LoadCallStandard(false);
  t.international = LoadCallStandard(true);
  return t;
}

TLineCharge ComputeLineCharge(const TFeeRecord& record, std::int64_t& phoneMinutesTotal, const TAccountTariff& t,
                              const TSpecialList& specials, const THolidayList& holidays) {
  // The calendar is made without the record, so it keeps nothing and works out every answer when
  // asked.
  return ComputeLineCharge(record, TRecordCalendar(holidays), phoneMinutesTotal, t, specials);
}

TLineCharge ComputeLineCharge(const TFeeRecord& record, const TRecordCalendar& calendar,
                              std::int64_t& phoneMinutesTotal, const TAccountTariff& t, const TSpecialList& specials) {
  TLineCharge r;
  std::int32_t kind = t.phoneUnitKind;
  std::int32_t count = t.phoneUnitCount;
  long double price = t.phoneRate;
  // Charged by started minutes: every started minute is one unit.
  if (!t.countByCalls) ToMinuteRate(kind, count, price);

  TDateTime startDate = record.startDate, dialTime = record.dialTime;
  TDateTime endDate = record.endDate, hangupTime = record.hangupTime;
  const std::string& duration = record.phoneDuration;

  if (t.firstPeriodOn) {
    // A line of 180 seconds or less is charged the first-period rate alone, in 3-minute units. For
    // example, m = 3 gives 1 unit and 3 billed minutes. The early return skips the package and
    // free-phone zeroing.
    if (calendar.SecondsBetweenParts(startDate, dialTime, endDate, hangupTime) <= 180) {
      const long long m = TextToMinutesUp(duration);
      r.fee = t.firstPeriodRate;
      phoneMinutesTotal += m;
      r.billedSeconds = ItemCount(m * 60);
      r.units = CountUnits(m, 3, kUnitMinutes);
      r.billedMinutes = ItemCount(r.units * 3LL);
      return r;
    }
    // Longer lines are priced from 180 seconds after the dial time. The first period's rate, one
    // unit and 3 minutes are added back at the end.
    skipFirstThreeMinutes(startDate, dialTime);
  }
  // The line minutes: from the stored duration text, or after the first
  // three minutes from the shifted times (the same as reading back the
  // recomputed duration text, without building it).
  const long long lineMinutes =
      t.firstPeriodOn ? CeilMinutes(calendar.SecondsBetweenParts(startDate, dialTime, endDate, hangupTime))
                      : TextToMinutesUp(duration);

  long long m = 0;
  // Special numbers leave m at 0, so phoneMinutesTotal does not grow and billedSeconds stays 0.
  if (isSpecialNumber(specials, record.accountName)) {
    // Special numbers are free; their minutes do not count into the month.
    r.discount = true;
    r.fee = 0;
    r.units = CountUnits(lineMinutes, count, kind);
    r.billedMinutes = billedMinutesOf(r.units, count, kind);
  } else {
    long long discounted = 0;  // D, minutes
    long double weight = 0;    // W, units
    if (t.phoneWindows.count > 0) {
      // k is what WindowSeconds credits for the window 0..0 under the phone holiday switch, priced
      // at phonePayPercent.
      const long long k = WindowSeconds(calendar, t.phoneHoliday, 0, 0, dialTime, hangupTime, endDate, startDate);
      if (k > 0) {
        discounted = CeilMinutes(k);
        weight = weightedUnits(CountUnits(discounted, count, kind), t.phonePayPercent);
      }
      // The configured windows are added only when the line runs past k. Trimming the rest-day
      // ends changes the times the windows see, but not lineMinutes, which was already taken.
      if (calendar.SecondsBetweenParts(startDate, dialTime, endDate, hangupTime) > k) {
        TrimHolidayEnds(startDate, endDate, dialTime, hangupTime, t.phoneHoliday, calendar);
        const int n = std::min(t.phoneWindows.count, kMaxDiscountWindows);
        for (int i = 0; i < n; ++i) {
          const auto w = static_cast<std::size_t>(i);
          const long long s = WindowSeconds(calendar, false, t.phoneWindows.start[w], t.phoneWindows.end[w], dialTime,
                                            hangupTime, endDate, startDate);
          if (s > 0) {
            const long long minutes = CeilMinutes(s);
            discounted += minutes;
            weight += weightedUnits(CountUnits(minutes, count, kind), t.phoneWindows.payPercent[w]);
          }
        }
      }
    } else if (t.phoneHoliday) {
      const long long k = WindowSeconds(calendar, true, t.phoneDiscountStart, t.phoneDiscountEnd, dialTime, hangupTime,
                                        endDate, startDate);
      if (k > 0) {
        discounted = CeilMinutes(k);
        weight = weightedUnits(CountUnits(discounted, count, kind), t.phonePayPercent);
      }
    }

    m = lineMinutes;
    phoneMinutesTotal += m;
    const std::int32_t units = CountUnits(m, count, kind);
    // Inside the volume band the windows are ignored and all units pay phonePayPercent. For
    // example, 10 units at 0.1 and 80 give 0.8.
    if (t.phoneThreshold1 <= phoneMinutesTotal && phoneMinutesTotal < t.phoneThreshold2) {
      // The month's minutes lie in the volume band: the whole call at the pay percent.
      r.fee = static_cast<long double>(units) * price * t.phonePayPercent / 100;
      r.discount = true;
    } else {
      // Discounted units are removed from the total and added back at their weight. For example,
      // 10 minutes at 0.1 with 4 minutes at 50 gives (10-4+2)*0.1 = 0.8.
      r.fee = (static_cast<long double>(static_cast<long long>(units) - CountUnits(discounted, count, kind)) + weight) *
              price;
      // Overlapping windows can count a minute twice; a call never earns money.
      if (r.fee < 0) r.fee = 0;
      r.discount = discounted > 0;
    }
    r.units = units;
    r.billedMinutes = billedMinutesOf(units, count, kind);
  }

  if (t.firstPeriodOn) {
    r.fee += t.firstPeriodRate;
    r.units = ItemCount(r.units + 1LL);
    r.billedMinutes = ItemCount(r.billedMinutes + 3LL);
  }

  r.package = false;
  if (t.monthPackageOn && t.packageIncludesPhone) {
    // Packages are checked from index 2 down to 0, and each enabled one sets or clears the flag.
    // The lowest enabled index therefore decides. For example, 10 package hours make a total of
    // 600 minutes free, while 601 minutes are charged. A negative total counts as inside the
    // package.
    for (int p = 2; p >= 0; --p) {
      const auto i = static_cast<std::size_t>(p);
      if (!t.packageOn[i]) continue;
      if (phoneMinutesTotal < 0 || phoneMinutesTotal <= static_cast<long long>(t.packageHours[i]) * 60) {
        r.package = true;
        r.fee = 0;
      } else {
        r.package = false;
      }
    }
  }

  r.billedSeconds = ItemCount(m * 60);
  // The monthly phone quota is billed as a whole, not per call.
  if (t.freePhone || t.phoneQuotaOn) r.fee = 0;
  return r;
}

namespace {

// Where a call's tariffs come from: the registry at the moment of the call,
// or tariffs loaded beforehand.
struct CallTariffSource {
  const TCallTariffs* loaded = nullptr;  // null: the registry

  // Each gives the loaded tariff, or reads it into `read` and gives that.
  const TCallCode* findCode(bool international, std::string_view number, TCallCode* read) const {
    // On a registry hit the pointer returned is `read` itself. The caller's buffer must therefore
    // outlive its use.
    if (!loaded) return FindCallCode(international, number, read) ? read : nullptr;
    return FindCallCode(international ? loaded->internationalCodes : loaded->domesticCodes, number);
  }
  const TCallStandard& standard(bool international, TCallStandard* read) const {
    // The reference returned is to the caller's buffer, freshly filled; with loaded tariffs it is
    // into the snapshot.
    if (!loaded) return *read = LoadCallStandard(international);
    return international ? loaded->international : loaded->domestic;
  }
  const TLocalCallTariff& local(TLocalCallTariff* read) const {
    if (!loaded) return *read = LoadLocalCallTariff();
    return loaded->local;
  }
};

void priceCall(const TFeeRecord& record, TFeeItem& item, const TSpecialList& specials, const THolidayList& holidays,
               const CallTariffSource& source) {
  // Only phone-call records are priced; every other record leaves the item untouched.
  if (record.lineSpeed != kLinePhoneCall) return;
  const std::string number = Trim(record.accountName);
  const TRecordCalendar calendar(holidays, record);

  TDateTime startDate = record.startDate, dialTime = record.dialTime;
  const TDateTime endDate = record.endDate, hangupTime = record.hangupTime;
  std::string duration = record.phoneDuration;

  long double fee = 0;
  std::int32_t units = 0;
  // Minutes start from what the item already holds. They are kept for a domestic number with no
  // code and for special local numbers.
  std::int32_t minutes = item.phoneMinutes;
  long long m = 0;
  bool discount = false;
  std::string note;
  std::int32_t lineMark = kLineLocal;

  // A number starting "00" is international, one starting with a single "0" is domestic, and any
  // other is local.
  const bool international = number.rfind("00", 0) == 0;
  const bool domestic = !international && number.rfind('0', 0) == 0;
  if (international || domestic) {
    lineMark = international ? kLineInternational : kLineDomestic;
    TCallCode read;
    const TCallCode* code = source.findCode(international, number, &read);
    // An unknown code is free, and only an international call also drops its minutes.
    if (!code) {
      fee = 0;
      units = 0;
      if (international) minutes = 0;
    } else {
      TCallStandard readStandard;
      const TCallStandard& s = source.standard(international, &readStandard);
      const long long k1 = WindowSeconds(calendar, false, s.start1, s.stop1, dialTime, hangupTime, endDate, startDate);
      // Window 2 always uses the holiday switch for domestic calls; for international calls it
      // uses the standard's switch.
      const long long k2 = WindowSeconds(calendar, international ? s.holiday : true, s.start2, s.stop2, dialTime,
                                         hangupTime, endDate, startDate);
      m = TextToMinutesUp(duration);
      const long long m1 = CeilMinutes(k1);
      const long long m2 = CeilMinutes(k2);
      const std::int32_t u1 = CountUnits(m1, s.unitCount, s.unitKind);
      const std::int32_t u2 = CountUnits(m2, s.unitCount, s.unitKind);
      const long double weight = static_cast<long double>(static_cast<long long>(u1) * s.payPercent1 +
                                                          static_cast<long long>(u2) * s.payPercent2) /
                                 100.0L;
      units = CountUnits(m, s.unitCount, s.unitKind);
      // For example, 10 minutes in 1-minute units with 4 minutes in window 1 at 50 gives (10-4+2)
      // times the code's price.
      fee = (static_cast<long double>(static_cast<long long>(units) - u1 - u2) + weight) * code->price;
      if (fee < 0) fee = 0;  // overlapping windows never make a call earn money
      discount = k1 > 0 || k2 > 0;
      switch (s.unitKind) {
        case kUnitHours:
          minutes = ItemCount(static_cast<long long>(s.unitCount) * units * 60);
          break;
        case kUnitMinutes:
          minutes = ItemCount(static_cast<long long>(s.unitCount) * units);
          break;
        // Here the seconds count is multiplied before dividing. For example, 5 units of 30 seconds
        // give 150/60 = 2.
        default:
          minutes = ItemCount(static_cast<long long>(s.unitCount) * units / 60);
      }
      note = code->name;
    }
  } else {
    note = std::string(kLocalPhoneNote);
    TLocalCallTariff readLocal;
    const TLocalCallTariff& t = source.local(&readLocal);
    m = TextToMinutesUp(duration);
    if (isSpecialNumber(specials, number)) {
      fee = 0;
      discount = true;
      units = CountUnits(m, t.unitCount, t.unitKind);
    } else if (t.firstCallOn && calendar.SecondsBetweenParts(startDate, dialTime, endDate, hangupTime) <= 180) {
      fee = t.firstCallPrice;
      units = CountUnits(m, 3, kUnitMinutes);
      minutes = ItemCount(units * 3LL);
    } else {
      if (t.firstCallOn) {
        skipFirstThreeMinutes(startDate, dialTime);
        // The duration text is rebuilt from the shifted start, so m no longer counts the first
        // three minutes.
        duration = ElapsedText(startDate, dialTime, endDate, hangupTime);
        m = TextToMinutesUp(duration);
      }
      const long long k =
          WindowSeconds(calendar, t.holiday, t.windowStart, t.windowEnd, dialTime, hangupTime, endDate, startDate);
      const long long discounted = k >= 1 ? CeilMinutes(k) : 0;
      const std::int32_t du = CountUnits(discounted, t.unitCount, t.unitKind);
      const long double weight = weightedUnits(du, t.payPercent);
      units = CountUnits(m, t.unitCount, t.unitKind);
      fee = (static_cast<long double>(static_cast<long long>(units) - du) + weight) * t.price;
      discount = discounted > 0;
      minutes = billedMinutesOf(units, t.unitCount, t.unitKind);
      if (t.firstCallOn) {
        fee += t.firstCallPrice;
        units = ItemCount(units + 1LL);
        minutes = ItemCount(minutes + 3LL);
      }
    }
  }

  item.phoneMinutes = minutes;
  item.phoneUnits = units;
  item.phoneSeconds = ItemCount(m * 60);
  item.phoneFee = fee;
  // The call's fee is the item's whole fee, and the line mark records local, domestic or
  // international.
  item.totalFee = fee;
  item.lineSpeed = lineMark;
  // Most notes ("Local Phone") are short ASCII, the same bytes in any code page.
  if (note.size() <= kFeeNoteMax &&
      std::all_of(note.begin(), note.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    item.note = std::move(note);
  else
    item.note = platform::truncateToAnsiBytes(note, kFeeNoteMax);
  // Without a discount the phone mark is left as the item had it.
  if (discount) item.phoneMark = kPhoneMarkDiscount;
}

}  // namespace

void PricePhoneCall(const TFeeRecord& record, TFeeItem& item, const TSpecialList& specials,
                    const THolidayList& holidays) {
  // Tariffs are read from the registry during this call.
  priceCall(record, item, specials, holidays, CallTariffSource{});
}

void PricePhoneCall(const TFeeRecord& record, TFeeItem& item, const TSpecialList& specials,
                    const THolidayList& holidays, const TCallTariffs& calls) {
  // Every tariff comes from `calls`, which must stay alive until the call returns.
  priceCall(record, item, specials, holidays, CallTariffSource{&calls});
}

}  // namespace tarrivo::core
