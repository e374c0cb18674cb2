/*
 * Turns fee items and correction records into compact rows (HistoryFigures), with their texts kept
 * once each in a HistoryStrings pool, and writes each grid cell from those numbers.
 * HistorySortOrder sorts by a whole-number key per row, built to agree with the text the cell
 * shows. HistoryTable holds the rows in read order, a display order over them, and per display
 * position the running fee, bytes and seconds plus day-change flags. Every append or sort
 * recomputes those running values from the first position it changed, so the running cells always
 * follow the order shown.
 */
#include "core/history/historytable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "core/pricing/phonefee.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"

namespace tarrivo::core {

namespace {

// Rows with a line speed in this range carry a note text in their traffic cell instead of a byte
// count.
bool isNoteSpeed(std::int32_t speed) { return speed >= kLinePhoneCall && speed <= kLineInternational; }

// Appends `text` right-aligned to `width` characters (ASCII).
void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  // Only shorter texts are padded; a longer one is appended whole, never cut.
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

// The decimal digits of `v` in `buf` (at least 24 bytes); their length.
std::size_t intDigits(char* buf, long long v) {
  // 24 bytes always suffice: the longest long long, its minimum with sign, is 20 characters, so
  // the error code is not checked.
  const auto [end, ec] = std::to_chars(buf, buf + 24, v);
  return static_cast<std::size_t>(end - buf);
}

void appendInt(std::string& out, long long v) {
  char buf[24];
  out.append(buf, intDigits(buf, v));
}

void appendIntPadded(std::string& out, long long v, std::size_t width) {
  char buf[24];
  appendPadded(out, std::string_view(buf, intDigits(buf, v)), width);
}

// Callers pass 0 to 99 only; 7 gives "07".
void appendTwo(std::string& out, unsigned v) {
  const char digits[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  out.append(digits, 2);
}

// At least `width` digits, the sign before the zeros (PadZeros).
void appendZeros(std::string& out, long long v, int width) {
  // Fast path for the common two-digit case; other values take the general path below.
  if (width == 2 && v >= 0 && v < 100) return appendTwo(out, static_cast<unsigned>(v));
  // The magnitude is taken in unsigned arithmetic so the most negative long long does not overflow
  // on negation.
  const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, mag);
  const int digits = static_cast<int>(end - buf);
  if (v < 0) out += '-';
  const int sign = v < 0 ? 1 : 0;
  // The sign counts toward the width: -5 at width 4 gives one digit plus one sign, so two zeros,
  // "-005".
  if (digits + sign < width) out.append(static_cast<std::size_t>(width - digits - sign), '0');
  out.append(buf, end);
}

// HH:MM:SS of a second count; hours not limited, at least two digits each,
// a negative count with a leading "-".
void appendDuration(std::string& out, long long seconds) {
  // Example: 3725 gives "01:02:05", 360000 gives "100:00:00", and -65 gives "-00:01:05".
  const unsigned long long s =
      seconds < 0 ? 0ULL - static_cast<unsigned long long>(seconds) : static_cast<unsigned long long>(seconds);
  if (seconds < 0) out += '-';
  appendZeros(out, static_cast<long long>(s / 3600), 2);
  out += ':';
  appendZeros(out, static_cast<long long>(s % 3600 / 60), 2);
  out += ':';
  appendZeros(out, static_cast<long long>(s % 60), 2);
}

// `seconds` is a time of day from DecodeTime, so hours are 0 to 23 and the other parts stay below
// 60.
void appendTimeOfDay(std::string& out, std::int32_t seconds) {
  appendZeros(out, seconds / 3600, 2);
  out += ':';
  appendTwo(out, static_cast<unsigned>(seconds / 60 % 60));
  out += ':';
  appendTwo(out, static_cast<unsigned>(seconds % 60));
}

// "YYYY-MM-DD HH:MM:SS | HH:MM:SS[f": the flag tells the drawing whether
// the date differs from the row above.
void appendDateCell(std::string& out, std::int32_t ymd, std::int32_t first, std::int32_t second, bool newDay) {
  // `ymd` packs year*10000 + month*100 + day, as setDates builds it, and is split back by
  // division.
  appendZeros(out, ymd / 10000, 4);
  out += '-';
  appendZeros(out, ymd / 100 % 100, 2);
  out += '-';
  appendZeros(out, ymd % 100, 2);
  out += ' ';
  appendTimeOfDay(out, first);
  out += " | ";
  appendTimeOfDay(out, second);
  out += '[';
  out += newDay ? '1' : '0';
}

// `value` with `decimals` decimals into `buf` (at least 128 bytes), as
// printf's "%.*Lf" writes it; the length.
std::size_t fixedDigits(char* buf, long double value, int decimals);

void appendFee(std::string& out, long double fee, FeeStyle style) {
  char buf[128];
  // Three decimals for mils, otherwise two, right-aligned to 8 columns: 12.5 with two decimals
  // gives "   12.50".
  appendPadded(out, std::string_view(buf, fixedDigits(buf, fee, style == FeeStyle::kMils ? 3 : 2)), 8);
}

long double averageKBps(const HistoryFigures& f) {
  // Kilobytes of 1000 bytes per second; every caller first checks that `onlineSeconds` is not
  // zero.
  return static_cast<long double>(f.bytes) / static_cast<long double>(f.onlineSeconds) / 1000;
}

// The magnitude of `value` in units of 10^-decimals, rounded as printf rounds.
std::int64_t magnitudeUnits(long double value, int decimals) {
  // `scale` is 10^decimals; for example 1.234 at two decimals gives x = 123.4, so whole 123 and
  // frac 0.4 round to 123.
  long double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const long double x = std::fabs(value) * scale;
  // Beyond what a fee can be (or no number): the largest count, for sorting.
  if (!(x < 9e18L)) return std::numeric_limits<std::int64_t>::max() - 1;
  const long double whole = std::floor(x);
  const long double frac = x - whole;
  // Within 1e-6 of a half, the binary value decides the rounding, so printf's own text is parsed
  // back into digits. That keeps sorting and display in agreement.
  if (std::fabs(frac - 0.5L) < 1e-6L) {
    // Near a half: printf decides on the exact binary value.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*Lf", decimals, std::fabs(value));
    std::int64_t units = 0;
    for (const char* p = buf; *p; ++p)
      if (*p >= '0' && *p <= '9') units = units * 10 + (*p - '0');
    return units;
  }
  return static_cast<std::int64_t>(whole) + (frac > 0.5L ? 1 : 0);
}

// From this size up, fixedDigits leaves formatting to snprintf instead of the unit count.
constexpr long double kLargestExact = 1e15L;

void setDates(HistoryFigures& f, TDateTime startDate, TDateTime dial, TDateTime online, TDateTime stopDate,
              TDateTime hangup, TDateTime offline) {
  auto ymd = [](TDateTime d) {
    int y = 0, m = 0, day = 0;
    DecodeDate(d, &y, &m, &day);
    return y * 10000 + m * 100 + day;
  };
  // The whole day number, clamped into int32; a non-finite day becomes 0.
  auto wholeDay = [](TDateTime d) {
    const double w = DateOf(d);
    constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::isfinite(w) ? std::clamp(w, lo, hi) : 0);
  };
  // Seconds since midnight, milliseconds dropped; the date cell and the sort key rely on this
  // staying below 86400.
  auto seconds = [](TDateTime t) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(t, &h, &m, &s, &ms);
    return h * 3600 + m * 60 + s;
  };
  f.startYmd = ymd(startDate);
  f.stopYmd = ymd(stopDate);
  f.startDay = wholeDay(startDate);
  f.stopDay = wholeDay(stopDate);
  f.dialTime = seconds(dial);
  f.onlineTime = seconds(online);
  f.hangupTime = seconds(hangup);
  f.offlineTime = seconds(offline);
}

}  // namespace

// Index 0 is kept for the empty text (see clear), so an empty text needs no lookup. A text already
// in the pool gets its existing index back.
std::uint32_t HistoryStrings::intern(std::string_view text) {
  if (text.empty()) return 0;
  const auto it = index_.find(text);
  if (it != index_.end()) return it->second;
  const auto i = static_cast<std::uint32_t>(texts_.size());
  texts_.emplace_back(text);
  index_.emplace(texts_.back(), i);
  return i;
}

// Copies the texts from index `first` on; an index at or past the end gives an empty list.
std::vector<std::string> HistoryStrings::textsFrom(std::size_t first) const {
  return first < texts_.size()
             ? std::vector<std::string>(texts_.begin() + static_cast<std::ptrdiff_t>(first), texts_.end())
             : std::vector<std::string>();
}

// Appends without checking for duplicates, so each text keeps the index it had in the pool it came
// from.
void HistoryStrings::appendTexts(std::vector<std::string>&& texts) {
  for (std::string& t : texts) {
    index_.emplace(t, static_cast<std::uint32_t>(texts_.size()));
    texts_.push_back(std::move(t));
  }
}

void HistoryStrings::clear() {
  // Restores the empty text at index 0, which rows without a text refer to.
  texts_.assign(1, std::string());
  index_.clear();
}

std::string FeeCell(long double fee, FeeStyle style) {
  std::string out;
  appendFee(out, fee, style);
  return out;
}

std::string RunningTrafficCell(std::int64_t bytes) {
  std::string out;
  // Running traffic in kilobytes of 1000 bytes, right-aligned to 10 columns.
  appendIntPadded(out, bytes / 1000, 10);
  return out;
}

std::int64_t FeeUnits(long double fee, FeeStyle style) {
  const std::int64_t units = magnitudeUnits(fee, style == FeeStyle::kMils ? 3 : 2);
  // A signed count of cents or mils, rounded as the cell shows it: -3.456 in mils gives -3456.
  return std::signbit(fee) ? -units : units;
}

namespace {

std::size_t fixedDigits(char* buf, long double value, int decimals) {
  // Non-finite or very large values, and decimal counts outside 0 to 3, go to snprintf. Its length
  // is capped at 127 because the output is cut at the 128-byte buffer.
  if (!std::isfinite(value) || std::fabs(value) >= kLargestExact || decimals < 0 || decimals > 3) {
    const int n = std::snprintf(buf, 128, "%.*Lf", decimals, value);
    return n > 0 ? static_cast<std::size_t>(std::min(n, 127)) : 0;
  }
  const std::int64_t units = magnitudeUnits(value, decimals);
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  char* p = buf;
  // signbit also marks -0.0 and values that round to zero, giving "-0.00" just as printf does.
  if (std::signbit(value)) *p++ = '-';
  p = std::to_chars(p, buf + 100, units / scale).ptr;
  if (decimals > 0) {
    *p++ = '.';
    // Fraction digits are written from right to left with leading zeros: -0.05 at two decimals is
    // 5 units with scale 100, giving "-0.05".
    std::int64_t frac = units % scale;
    for (int i = decimals - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + frac % 10);
      frac /= 10;
    }
    p += decimals;
  }
  return static_cast<std::size_t>(p - buf);
}

}  // namespace

void AppendFixed(std::string& out, long double value, int decimals) {
  char buf[128];
  out.append(buf, fixedDigits(buf, value, decimals));
}

void AppendHistoryCell(std::string& out, const HistoryFigures& f, const HistoryStrings& texts, int column,
                       FeeStyle style, const HistoryRunning& running) {
  // A row listed for the correction has no prices: those cells are empty.
  const bool priced = !f.needsCorrection;
  switch (column) {
    case kColStartTag:
      appendInt(out, f.phoneMark);
      break;
    case kColStartDate:
      appendDateCell(out, f.startYmd, f.dialTime, f.onlineTime, running.newStartDay);
      break;
    case kColStopTag:
      appendInt(out, f.netMark);
      break;
    case kColStopDate:
      appendDateCell(out, f.stopYmd, f.hangupTime, f.offlineTime, running.newStopDay);
      break;
    case kColNDelay:
      if (priced) appendDuration(out, f.onlineSeconds);
      break;
    case kColNetFee:
      if (priced) appendFee(out, f.netFee, style);
      break;
    case kColPDelay:
      if (priced) appendDuration(out, f.phoneSeconds);
      break;
    case kColPhoneFee:
      if (priced) appendFee(out, f.phoneFee, style);
      break;
    case kColTotalFee:
      if (priced) appendFee(out, f.totalFee, style);
      break;
    case kColCountFee:
      appendFee(out, running.fee, style);
      break;
    case kColConnect:
      if (texts[f.account].empty())
        out += "...";
      else
        out += texts[f.account];
      break;
    case kColPMin:
      if (priced) appendIntPadded(out, f.phoneMinutes, 6);
      break;
    case kColPTimes:
      if (priced) appendIntPadded(out, f.phoneUnits, 6);
      break;
    case kColBytes:
      // A call's traffic cell holds the note pricing gave it.
      if (!priced) break;
      if (isNoteSpeed(f.lineSpeed))
        out += texts[f.note];
      else
        appendIntPadded(out, f.bytes, 20);
      break;
    case kColSpeed:
      if (priced) appendIntPadded(out, f.lineSpeed, 10);
      break;
    case kColServerIp:
      out += texts[f.serverIp];
      break;
    case kColLocalIp:
      out += texts[f.localIp];
      break;
    case kColTotalByte:
      // Kilobytes of 1000 bytes.
      appendIntPadded(out, running.bytes / 1000, 10);
      break;
    case kColAverageByte:
      // Skipped for rows without online time, which avoids dividing by zero; the number is
      // right-aligned to 6 columns before the unit.
      if (priced && f.onlineSeconds != 0) {
        char buf[128];
        appendPadded(out, std::string_view(buf, fixedDigits(buf, averageKBps(f), 2)), 6);
        out += " KB/s";
      }
      break;
    case kColAddupTime:
      appendDuration(out, running.seconds);
      break;
    // An unknown column leaves `out` unchanged.
    default:
      break;
  }
}

std::string HistoryCellText(const HistoryFigures& row, const HistoryStrings& texts, int column, FeeStyle style,
                            const HistoryRunning& running) {
  std::string out;
  AppendHistoryCell(out, row, texts, column, style, running);
  return out;
}

// Online seconds and bytes come from the caller, not from `item`. The item's texts are put into
// `texts`, and a note is kept only for rows whose speed marks a note.
HistoryFigures FiguresOfItem(const TFeeItem& item, std::int64_t onlineSeconds, std::int64_t bytes,
                             HistoryStrings& texts) {
  HistoryFigures f;
  setDates(f, item.startDate, item.dialTime, item.onlineTime, item.endDate, item.hangupTime, item.offlineTime);
  f.phoneFee = item.phoneFee;
  f.netFee = item.netFee;
  f.totalFee = item.totalFee;
  f.bytes = bytes;
  f.onlineSeconds = onlineSeconds;
  f.phoneSeconds = item.phoneSeconds;
  f.phoneMinutes = item.phoneMinutes;
  f.phoneUnits = item.phoneUnits;
  f.lineSpeed = item.lineSpeed;
  f.phoneMark = item.phoneMark;
  f.netMark = item.netMark;
  f.account = texts.intern(item.accountName);
  f.serverIp = texts.intern(item.serverAddress);
  f.localIp = texts.intern(item.localAddress);
  if (isNoteSpeed(item.lineSpeed)) f.note = texts.intern(item.note);
  return f;
}

// Only dates, speed and texts are filled. The needsCorrection mark makes the cells blank their
// prices and the sort give them empty keys.
HistoryFigures FiguresOfCorrection(const TFeeRecord& r, HistoryStrings& texts) {
  HistoryFigures f;
  setDates(f, r.startDate, r.dialTime, r.onlineTime, r.endDate, r.hangupTime, r.offlineTime);
  f.lineSpeed = r.lineSpeed;
  f.account = texts.intern(r.accountName);
  f.serverIp = texts.intern(r.serverAddress);
  f.localIp = texts.intern(r.localAddress);
  f.needsCorrection = true;
  return f;
}

std::vector<std::uint32_t> HistorySortOrder(const HistorySortInput& in, int column, bool descending, FeeStyle style) {
  // Starts as the read order. An out-of-range column or fewer than two rows leaves it unsorted,
  // though `descending` still reverses it.
  std::vector<std::uint32_t> order(in.rows);
  std::iota(order.begin(), order.end(), 0U);
  if (column >= 0 && column < kHistoryColumnCount && in.rows > 1) {
    // An empty cell comes before every other, a text after every number.
    constexpr std::int64_t kEmpty = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kText = std::numeric_limits<std::int64_t>::max();
    struct Key {
      std::int64_t n = 0;
      std::string_view text;
    };
    std::vector<Key> keys(in.rows);
    for (std::size_t i = 0; i < in.rows; ++i) {
      const HistoryFigures& f = in.figures(i);
      const bool priced = !f.needsCorrection;
      Key& k = keys[i];
      switch (column) {
        case kColStartTag:
          k.n = f.phoneMark;
          break;
        case kColStopTag:
          k.n = f.netMark;
          break;
        case kColStartDate:
          // Times of day are below 2^17 (86400 < 131072), so the three fields never overlap. A
          // packed date shifted by 34 still fits in 63 bits.
          k.n = (static_cast<std::int64_t>(f.startYmd) << 34) | (static_cast<std::int64_t>(f.dialTime) << 17) |
                f.onlineTime;
          break;
        case kColStopDate:
          k.n = (static_cast<std::int64_t>(f.stopYmd) << 34) | (static_cast<std::int64_t>(f.hangupTime) << 17) |
                f.offlineTime;
          break;
        case kColNDelay:
          k.n = priced ? f.onlineSeconds : kEmpty;
          break;
        case kColPDelay:
          k.n = priced ? f.phoneSeconds : kEmpty;
          break;
        case kColNetFee:
          k.n = priced ? FeeUnits(f.netFee, style) : kEmpty;
          break;
        case kColPhoneFee:
          k.n = priced ? FeeUnits(f.phoneFee, style) : kEmpty;
          break;
        case kColTotalFee:
          k.n = priced ? FeeUnits(f.totalFee, style) : kEmpty;
          break;
        case kColPMin:
          k.n = priced ? f.phoneMinutes : kEmpty;
          break;
        case kColPTimes:
          k.n = priced ? f.phoneUnits : kEmpty;
          break;
        case kColSpeed:
          k.n = priced ? f.lineSpeed : kEmpty;
          break;
        case kColBytes:
          if (!priced) {
            k.n = kEmpty;
          } else if (isNoteSpeed(f.lineSpeed)) {
            // A note row sorts after every numeric byte count, and among note rows by the text
            // itself; an empty note counts as empty.
            k.text = in.text(i, column);
            k.n = k.text.empty() ? kEmpty : kText;
          } else {
            k.n = f.bytes;
          }
          break;
        case kColAverageByte:
          // Rounded to the two decimals the cell shows, with the sign put back, so rows that look
          // equal sort as equal.
          k.n = priced && f.onlineSeconds != 0
                    ? magnitudeUnits(averageKBps(f), 2) * (std::signbit(averageKBps(f)) ? -1 : 1)
                    : kEmpty;
          break;
        case kColCountFee:
          // Running values come through `in.running` by read index; HistoryTable::sort maps each
          // one to the row's current display position.
          k.n = FeeUnits(in.running(i).fee, style);
          break;
        case kColTotalByte:
          k.n = in.running(i).bytes / 1000;
          break;
        case kColAddupTime:
          k.n = in.running(i).seconds;
          break;
        default:  // account and addresses: their texts
          k.text = in.text(i, column);
          break;
      }
    }
    // Texts need the text compare. Because `order` starts as the read order, the stable sort keeps
    // equal keys in read order.
    const bool texts = std::any_of(keys.begin(), keys.end(), [](const Key& k) { return !k.text.empty(); });
    if (texts) {
      std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        return x.n != y.n ? x.n < y.n : x.text < y.text;
      });
    } else {
      // Numbers alone: key and read index side by side, so the comparisons
      // stay in the cache; the index keeps equal keys in read order.
      std::vector<std::pair<std::int64_t, std::uint32_t>> pairs(in.rows);
      // The pair compares its index second, so ties keep read order just as the stable sort does.
      for (std::size_t i = 0; i < in.rows; ++i) pairs[i] = {keys[i].n, static_cast<std::uint32_t>(i)};
      // The keys are freed before sorting, since only the pairs are needed from here on.
      keys = {};
      std::sort(pairs.begin(), pairs.end());
      for (std::size_t i = 0; i < in.rows; ++i) order[i] = pairs[i].second;
    }
  }
  // Reversing the whole order also reverses ties and moves empty cells to the end.
  if (descending) std::reverse(order.begin(), order.end());
  return order;
}

void HistoryTable::clear() {
  texts_.clear();
  rows_ = {};
  order_ = {};
  runFee_ = {};
  runBytes_ = {};
  runSeconds_ = {};
  dayChange_ = {};
}

void HistoryTable::reserve(std::size_t rows) {
  rows_.reserve(rows);
  order_.reserve(rows);
  runFee_.reserve(rows);
  runBytes_.reserve(rows);
  runSeconds_.reserve(rows);
  dayChange_.reserve(rows);
}

void HistoryTable::append(std::vector<HistoryFigures>&& rows, std::vector<std::string>&& newTexts) {
  texts_.appendTexts(std::move(newTexts));
  if (rows.empty()) return;
  const std::size_t from = order_.size();
  // Grows to at least twice the current size, so repeated batches do not reallocate each time.
  if (rows_.capacity() < rows_.size() + rows.size()) reserve(std::max(rows_.size() + rows.size(), rows_.size() * 2));
  // New rows always go at the end of the display order, whatever sort is current. Only their
  // positions need running values.
  for (HistoryFigures& r : rows) {
    order_.push_back(static_cast<std::uint32_t>(rows_.size()));
    rows_.push_back(r);
  }
  addRunning(from);
}

void HistoryTable::append(HistoryFigures&& row, const HistoryStrings& texts) {
  // Copies only the texts `texts` holds beyond this pool, assuming it began as a copy of this pool
  // so the row's indices match.
  if (texts.size() > texts_.size()) texts_.appendTexts(texts.textsFrom(texts_.size()));
  const std::size_t from = order_.size();
  order_.push_back(static_cast<std::uint32_t>(rows_.size()));
  rows_.push_back(row);
  addRunning(from);
}

// The running totals and day changes of display positions `from` on, each
// the one above plus its own row.
void HistoryTable::addRunning(std::size_t from) {
  // Drops the values from `from` on, then rebuilds each one from the value above it. For example,
  // fees of 1.50 and 2.00 at positions 0 and 1 give running fees of 1.50 and 3.50.
  runFee_.resize(from);
  runBytes_.resize(from);
  runSeconds_.resize(from);
  dayChange_.resize(from);
  long double fee = from ? runFee_[from - 1] : 0;
  std::int64_t bytes = from ? runBytes_[from - 1] : 0, seconds = from ? runSeconds_[from - 1] : 0;
  const HistoryFigures* previous = from ? &rows_[order_[from - 1]] : nullptr;
  for (std::size_t p = from; p < order_.size(); ++p) {
    const HistoryFigures& r = rows_[order_[p]];
    fee += r.totalFee;
    bytes += r.bytes;
    seconds += r.onlineSeconds;
    runFee_.push_back(fee);
    runBytes_.push_back(bytes);
    runSeconds_.push_back(seconds);
    std::uint8_t change = 0;
    // Bit 1 marks a start day unlike the row above, bit 2 a stop day. The first position always
    // gets both bits.
    if (!previous || previous->startDay != r.startDay) change |= 1;
    if (!previous || previous->stopDay != r.stopDay) change |= 2;
    dayChange_.push_back(change);
    previous = &r;
  }
}

// `p` is a display position and must be below the row count; it is not checked.
HistoryRunning HistoryTable::running(std::size_t p) const {
  HistoryRunning r;
  r.fee = runFee_[p];
  r.bytes = runBytes_[p];
  r.seconds = runSeconds_[p];
  r.newStartDay = (dayChange_[p] & 1) != 0;
  r.newStopDay = (dayChange_[p] & 2) != 0;
  return r;
}

void HistoryTable::appendCell(std::string& out, std::size_t displayRow, int column) const {
  AppendHistoryCell(out, shown(displayRow), texts_, column, style_, running(displayRow));
}

std::string HistoryTable::cell(std::size_t displayRow, int column) const {
  std::string out;
  appendCell(out, displayRow, column);
  return out;
}

void HistoryTable::sort(int column, bool descending) {
  if (rows_.empty()) return;
  // Where each row shows now, for the running columns.
  std::vector<std::uint32_t> position;
  // Running columns are keyed by the totals as they show now, so each read row's current position
  // is recorded before the order changes. For other columns `position` stays empty and
  // `in.running` is not used.
  if (column == kColCountFee || column == kColTotalByte || column == kColAddupTime) {
    position.resize(order_.size());
    for (std::size_t p = 0; p < order_.size(); ++p) position[order_[p]] = static_cast<std::uint32_t>(p);
  }
  HistorySortInput in;
  in.rows = rows_.size();
  in.figures = [this](std::size_t i) -> const HistoryFigures& { return rows_[i]; };
  in.text = [this](std::size_t i, int c) -> std::string_view {
    const HistoryFigures& f = rows_[i];
    switch (c) {
      case kColConnect:
        return texts_[f.account].empty() ? std::string_view("...") : std::string_view(texts_[f.account]);
      case kColServerIp:
        return texts_[f.serverIp];
      case kColLocalIp:
        return texts_[f.localIp];
      case kColBytes:
        // HistorySortOrder asks for this only for note rows; other rows' traffic is sorted by
        // bytes.
        return texts_[f.note];
      default:
        return {};
    }
  };
  in.running = [&](std::size_t i) { return running(position[i]); };
  order_ = HistorySortOrder(in, column, descending, style_);
  // The new order changes every running total and day flag, so all positions are rebuilt. After
  // sorting by a running column, its cells show the new sums.
  addRunning(0);
}

}  // namespace tarrivo::core
