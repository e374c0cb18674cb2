/*
 * Turns history totals into what the analysis view shows: bar series for the charts, a summary
 * text, and five pies with their notes. ChartSeries picks one series from the totals.
 * LayoutBarChart turns a series into slot centres and bar heights over a top value from
 * RoundScaleTop, and DrawBarChart paints that layout. BuildAnalysisText and BuildAnalysisPies read
 * the same totals and account names. Their words come from the Tips_History and Tips_Message
 * sections of the language, with built-in defaults where one is given. Non-finite numbers are
 * shown and scaled as 0.
 */
#include "history/analysis.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/text/pub.h"
#include "kit/langtexts.h"
#include "kit/qtext.h"

namespace tarrivo::history {

namespace {

using core::HistoryTotals;
using core::TLanguage;

using kit::q;
QString th(const TLanguage& l, int key) { return q(l.Text("Tips_History", key)); }
QString tm(const TLanguage& l, int key) { return q(l.Text("Tips_Message", key)); }
// Looks the key up in Tips_History and passes the default along with it.
QString word(const TLanguage& l, const char* key, const char* def) {
  return kit::LanguageWord(l, "Tips_History", {key, def});
}
// The browser's fee unit (Tips_Message 40 is another text in the monitor's
// English file).
QString yuan(const TLanguage& l) { return word(l, "137", "元"); }
// NaN or infinity prints as 0.00 rather than as text that would break the layout.
QString fixed2(double v) { return QString::number(std::isfinite(v) ? v : 0.0, 'f', 2); }
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// The hour, minute and second words are Tips_History 155 to 157, with Chinese defaults.
QString duration(const TLanguage& l, long long seconds) {
  return q(core::SecondsToDuration(seconds, l.Text("Tips_History", 155, "小时"), l.Text("Tips_History", 156, "分钟"),
                                   l.Text("Tips_History", 157, "秒")));
}

// Weekdays 0 to 6 map to Tips_History 29 to 35; an out-of-range weekday is clamped, so 9 gives 35.
QString weekdayName(const TLanguage& l, int weekday) { return th(l, 29 + std::clamp(weekday, 0, 6)); }

// A share in percent; 0 of a total of 0.
double percent(double part, double whole) { return whole > 0 ? part * 100.0 / whole : 0.0; }

// Both builders index t.accounts with positions below this count, so names beyond kMaxAccounts are
// ignored.
std::size_t namedAccounts(const std::vector<std::string>& names) {
  return std::min<std::size_t>(names.size(), core::kMaxAccounts);
}

// Seconds of an account for the time comparisons: online time and the time
// before metering.
double accountSeconds(const core::HistoryAccountTotals& a) {
  return static_cast<double>(a.netSeconds + a.extraSeconds);
}
double accountFee(const core::HistoryAccountTotals& a) {
  return static_cast<double>(a.phoneFee + a.netFee + a.extraFee);
}

// The positions of the largest and smallest of the values that are present
// (ties keep the earlier position); -1 when none is.
struct Extremes {
  int largest = -1, smallest = -1;
};
// hi and lo are only placeholders, because the first value sets both positions. The comparisons
// are strict, so {(0,5),(2,5),(3,1)} gives largest 0 and smallest 3.
Extremes extremes(const std::vector<std::pair<int, double>>& values) {
  Extremes e;
  double hi = 0, lo = 0;
  for (const auto& [pos, v] : values) {
    if (e.largest < 0 || v > hi) e.largest = pos, hi = v;
    if (e.smallest < 0 || v < lo) e.smallest = pos, lo = v;
  }
  return e;
}

}  // namespace

// Eleven fixed colours by position, shared by accounts and fee buckets; any other position is
// white.
QColor AccountColour(int position) {
  static const QColor kColours[] = {QColor(0x00, 0x80, 0x00), QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x00, 0xFF),
                                    QColor(0xFF, 0xFF, 0x00), QColor(0x80, 0x80, 0x00), QColor(0x00, 0x00, 0x80),
                                    QColor(0x80, 0x00, 0x00), QColor(0x80, 0x00, 0x80), QColor(0x00, 0x80, 0x80),
                                    QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0xFF, 0x00)};
  return position >= 0 && position < 11 ? kColours[position] : QColor(Qt::white);
}

BarSeries ChartSeries(ChartMode mode, const HistoryTotals& totals, const ChartContext& context,
                      const TLanguage& language) {
  BarSeries s;
  // Fills days 1 to 31, so index 0 of the day arrays is never read. The settlement day is taken as
  // the slot position to start from.
  auto days = [&](auto value) {
    for (int d = 1; d <= 31; ++d) {
      s.values.push_back(finite(value(static_cast<std::size_t>(d))));
      s.labels << QString::number(d);
    }
    s.startIndex = context.settlementDay;
  };
  switch (mode) {
    case ChartMode::kHours:
      // One bar per hour holding its minutes; the chart starts at the current hour.
      for (int h = 0; h < 24; ++h) {
        s.values.push_back(static_cast<double>(totals.hourMinutes[static_cast<std::size_t>(h)]));
        s.labels << QString::number(h);
      }
      s.startIndex = context.currentHour;
      s.whole = true;
      s.title = th(language, 27);
      break;
    case ChartMode::kWeekFee:
      for (int w = 0; w < 7; ++w) {
        // Rounded to cents, so the bar height and the figure in its label agree.
        const double fee =
            std::round(finite(static_cast<double>(totals.weekdayFee[static_cast<std::size_t>(w)])) * 100) / 100;
        s.values.push_back(fee);
        s.labels << weekdayName(language, w) + QLatin1Char('[') + fixed2(fee) + yuan(language) + QLatin1Char(']');
      }
      s.startIndex = context.todayWeekday;
      s.title = th(language, 36);
      break;
    case ChartMode::kMonthFee:
      days([&](std::size_t d) { return static_cast<double>(totals.dayFee[d]); });
      s.title = th(language, 36);
      break;
    case ChartMode::kMonthTime:
      // Seconds become hours to two places, so 5400 s gives 1.5.
      days([&](std::size_t d) { return std::round(static_cast<double>(totals.daySeconds[d]) / 3600.0 * 100) / 100; });
      s.title = th(language, 65);
      break;
    case ChartMode::kMonthDials:
      days([&](std::size_t d) { return static_cast<double>(totals.dayDials[d]); });
      s.whole = true;
      s.title = th(language, 37);
      break;
    case ChartMode::kMonthBytes:
      days([&](std::size_t d) { return static_cast<double>(totals.dayBytes[d]) / 1000000.0; });
      s.title = th(language, 28);
      break;
    case ChartMode::kMonthYield:
      // Megabytes per fee unit. A day without fee divides by 1 and so shows its plain megabytes.
      days([&](std::size_t d) {
        const double fee = static_cast<double>(totals.dayFee[d]);
        return static_cast<double>(totals.dayBytes[d]) / 1000000.0 / (fee == 0 ? 1.0 : fee);
      });
      s.title = th(language, 38);
      break;
  }
  const int n = static_cast<int>(s.values.size());
  // Brings any start into 0..n-1, including negatives; -1 with 24 values gives 23.
  s.startIndex = n > 0 ? ((s.startIndex % n) + n) % n : 0;
  return s;
}

// Rounds the largest value up to 1, 2, 2.5 or 5 times a power of ten. For example, 37 gives 50 and
// 0.3 gives 0.5. A whole 23 skips 2.5 and gives 50, a whole 7 gives 8, and 600 falls through all
// the multiples to 1000. Values that are not positive, or not finite, give 1, or 2 when the values
// are whole.
double RoundScaleTop(double largest, bool whole) {
  if (!(largest > 0) || !std::isfinite(largest)) return whole ? 2 : 1;
  // Counts up to 10: the next even number, so the middle mark is whole too.
  if (whole && largest <= 10) return 2 * std::ceil(largest / 2);
  const double power = std::pow(10.0, std::floor(std::log10(largest)));
  for (double m : {1.0, 2.0, 2.5, 5.0}) {
    // 2.5 times ten has no whole middle.
    if (whole && m == 2.5) continue;
    // A hair of rounding noise above a round value does not lift the scale.
    if (m * power >= largest * (1 - 1e-12)) return m * power;
  }
  return 10 * power;
}

BarChartLayout LayoutBarChart(const QRect& client, const std::vector<double>& values, int startIndex, bool whole) {
  BarChartLayout l;
  // The margins leave 50 pixels on the left for the scale, 20 on top for the title and 15 below
  // for the labels.
  l.plotLeft = client.left() + 50;
  l.plotRight = client.left() + client.width() - 10;
  l.plotTop = client.top() + 20;
  l.plotBottom = client.top() + client.height() - 15;
  // A client too small for the margins gives 0 rather than a negative size.
  const int w = std::max(0, l.plotRight - l.plotLeft);
  const int h = std::max(0, l.plotBottom - l.plotTop);
  const int n = static_cast<int>(values.size());
  if (n == 0) return l;

  double largest = 0;
  for (double v : values) largest = std::max(largest, finite(v));
  // Bars rise from 0, so their heights compare as the values do.
  l.lo = 0;
  l.hi = RoundScaleTop(largest, whole);
  // When no value is positive, every bar stays at height 0, so the scale division is never needed.
  const bool flat = !(largest > 0);

  // Each value has a slot of equal width; its bar is centred in it.
  l.step = w / n;
  // Keeps bars at least 2 pixels wide even when slots are narrower than the 6-pixel gap.
  l.half = std::max(1, (l.step - 6) / 2);
  const int first = ((startIndex % n) + n) % n;
  for (int k = 0; k < n; ++k) {
    const int index = (first + k) % n;
    l.order.push_back(index);
    // The centre of slot k; k counts draw order, while index picks the value.
    l.centres.push_back(l.plotLeft + k * l.step + l.step / 2);
    int height = 0;
    if (!flat) {
      const double v = finite(values[static_cast<std::size_t>(index)]);
      height = static_cast<int>(std::lround(std::fabs(v - l.lo) * h / std::fabs(l.hi - l.lo)));
    }
    // The clamp keeps any bar inside the plot area.
    l.heights.push_back(std::clamp(height, 0, h));
  }
  return l;
}

// Draws the title, the grey middle line, the frame, three scale marks, and then each bar with its
// label in layout order. save and restore leave the caller's painter state as it was.
void DrawBarChart(QPainter& painter, const QRect& client, const BarSeries& series, const QColor& colour) {
  const BarChartLayout l = LayoutBarChart(client, series.values, series.startIndex, series.whole);
  painter.save();
  painter.fillRect(client, Qt::white);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetrics fm(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(client.left(), client.top(), client.width() - 10, l.plotTop - client.top()),
                   Qt::AlignRight | Qt::AlignVCenter, series.title);
  const int w = l.plotRight - l.plotLeft, h = l.plotBottom - l.plotTop;
  // Too small for a plot: only the title is drawn.
  if (w <= 0 || h <= 0) {
    painter.restore();
    return;
  }
  painter.setPen(QColor(0xC0, 0xC0, 0xC0));
  painter.drawLine(l.plotLeft, l.plotTop + h / 2, l.plotRight, l.plotTop + h / 2);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(l.plotLeft, l.plotTop, w, h);
  // The scale, right-aligned in the margin left of the plot.
  auto scale = [&](int y, double v) {
    // A long number gets a smaller font rather than losing its first digits.
    const QString text = series.whole ? QString::number(std::llround(v)) : fixed2(v);
    const int room = l.plotLeft - client.left() - 3;
    QFont f = font;
    // The font shrinks in proportion to the room. For 47 pixels of room and a text 94 pixels wide
    // at 11 px, 11·47/94 = 5, which is raised to the minimum of 6.
    f.setPixelSize(std::max(6, std::min(11, 11 * room / std::max(1, fm.horizontalAdvance(text)))));
    painter.setFont(f);
    painter.drawText(QRect(client.left(), y - fm.height() / 2, room, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                     text);
    painter.setFont(font);
  };
  scale(l.plotTop, l.hi);
  scale(l.plotTop + h / 2, (l.hi + l.lo) / 2);
  scale(l.plotBottom, l.lo);

  QFont small = font;
  small.setPixelSize(10);
  painter.setFont(small);
  const QFontMetrics sm(small);
  for (std::size_t k = 0; k < l.order.size(); ++k) {
    const int x = l.centres[k] - l.half, bh = l.heights[k];
    if (bh > 0) {
      painter.fillRect(QRect(x, l.plotBottom - bh, 2 * l.half, bh), colour);
      painter.setPen(Qt::gray);
      painter.drawRect(QRect(x, l.plotBottom - bh, 2 * l.half - 1, bh - 1));
    }
    painter.setPen(Qt::black);
    // labels.value gives an empty string for a missing index; the label is elided to its slot
    // width.
    const QString label = sm.elidedText(series.labels.value(l.order[k]), Qt::ElideRight, std::max(l.step, 1));
    painter.drawText(QRect(l.centres[k] - l.step / 2, l.plotBottom + 2, l.step, sm.height()),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
  painter.restore();
}

// Draws one line per newline-separated part, each font height plus 3 below the last. It returns
// the top of the last line, so empty text still draws one empty line and returns y+3.
int DrawTextLines(QPainter& painter, int x, int y, const QString& text) {
  const QFontMetrics fm(painter.font());
  const int lineHeight = fm.height() + 3;
  const QStringList lines = text.split(QLatin1Char('\n'));
  int top = y + 3;
  for (int i = 0; i < lines.size(); ++i) {
    top = y + 3 + i * lineHeight;
    painter.drawText(x, top + fm.ascent(), lines[i]);
  }
  return top;
}

// start and end are running totals, and their share of total becomes degrees and then Qt's
// sixteenths, counter-clockwise from three o'clock. For example, start 25 and end 50 of 100 give
// 90° to 180°, so drawPie gets 1440 and 1440.
void DrawPie(QPainter& painter, int radiusX, int radiusY, const QString& title, const QString& label,
             const QColor& colour, double end, double start, double total, int top, int left) {
  if (!(total > 0) || !std::isfinite(total) || radiusX <= 0 || radiusY <= 0) return;
  const double a0 = start / total * 360.0, a1 = end / total * 360.0;
  const QRect box(left, top, 2 * radiusX, 2 * radiusY);
  painter.save();
  // A slice with no width draws nothing, but the title below is still drawn.
  if (a1 > a0) {
    painter.setPen(Qt::black);
    painter.setBrush(colour);
    painter.drawPie(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround((a1 - a0) * 16)));
    if (!label.isEmpty()) {
      const double mid = (a0 + a1) / 2 * std::numbers::pi / 180.0;
      const QPointF c = QRectF(box).center();
      // The label anchor sits 4 pixels outside the ellipse at the slice's middle angle; the minus
      // turns the upward sine into screen y, which grows downward.
      const double px = c.x() + (radiusX + 4) * std::cos(mid), py = c.y() - (radiusY + 4) * std::sin(mid);
      QFont small = painter.font();
      small.setPixelSize(10);
      painter.setFont(small);
      const QFontMetrics fm(small);
      const QSize size(fm.horizontalAdvance(label) + 4, fm.height() + 2);
      // The yellow box is placed on the side away from the pie's centre, so it does not cover the
      // slice.
      const double x = std::cos(mid) >= 0 ? px : px - size.width();
      const double y = std::sin(mid) >= 0 ? py - size.height() : py;
      const QRect r(static_cast<int>(x), static_cast<int>(y), size.width(), size.height());
      painter.fillRect(r, Qt::yellow);
      painter.setPen(Qt::black);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(r.adjusted(0, 0, -1, -1));
      painter.drawText(r, Qt::AlignCenter, label);
    }
  }
  if (!title.isEmpty()) {
    QFont italic = painter.font();
    italic.setItalic(true);
    italic.setPixelSize(11);
    painter.setFont(italic);
    const QFontMetrics fm(italic);
    painter.setPen(Qt::black);
    // The title is centred 20 pixels below the pie in a box 60 pixels wider on each side.
    painter.drawText(QRect(left - 60, top + 2 * radiusY + 20, 2 * radiusX + 120, fm.height()), Qt::AlignHCenter, title);
  }
  painter.restore();
}

double AnalysisPie::total() const {
  double sum = 0;
  for (const PieSlice& s : slices) sum += s.value;
  return sum;
}

// Ten fee ranges, each followed by the unit; entry b captions feeBuckets[b].
QStringList FeeBucketCaptions(const TLanguage& language) {
  static constexpr const char* kCaptions[] = {"0~ 2",  "2~ 5",  "5~ 7",  "7~ 9",  "9~11",
                                              "11~15", "15~20", "20~25", "25~30", ">30"};
  QStringList out;
  for (const char* c : kCaptions) out << QString::fromLatin1(c) + yuan(language);
  return out;
}

QString BuildAnalysisText(const HistoryTotals& t, const std::vector<std::string>& accountNames,
                          const TLanguage& language) {
  const QString unit = yuan(language), day = tm(language, 59);
  QString text = QString(20, QLatin1Char(' ')) + th(language, 44) + QStringLiteral("\n\n");
  // Each note is added only when its day, weekday or hour lies in range, so an index such as 0 for
  // a day adds nothing.
  if (t.maxFeeDay >= 1 && t.maxFeeDay <= 31)
    text += word(language, "159", "  费用最多的一天是 ") + QString::number(t.maxFeeDay) + day + QLatin1Char(':') +
            fixed2(static_cast<double>(t.dayFee[static_cast<std::size_t>(t.maxFeeDay)])) + unit + QLatin1Char(';');
  if (t.maxBytesDay >= 1 && t.maxBytesDay <= 31)
    text += word(language, "160", "  流量最多的一天是 ") + QString::number(t.maxBytesDay) + day + QLatin1Char(':') +
            fixed2(static_cast<double>(t.dayBytes[static_cast<std::size_t>(t.maxBytesDay)]) / 1000000.0) +
            QStringLiteral(" MB;\n");
  if (t.maxFeeWeekday >= 0 && t.maxFeeWeekday <= 6)
    text += word(language, "161", " 每周中，") + weekdayName(language, t.maxFeeWeekday) +
            word(language, "162", "费用最高，") + word(language, "163", " 达到: ") +
            fixed2(static_cast<double>(t.weekdayFee[static_cast<std::size_t>(t.maxFeeWeekday)])) + unit +
            QLatin1Char(';');
  if (t.maxDialsDay >= 1 && t.maxDialsDay <= 31)
    text += word(language, "164", "  拨号次数最多的一天是 ") + QString::number(t.maxDialsDay) + day +
            word(language, "165", "，次数为:") + QString::number(t.dayDials[static_cast<std::size_t>(t.maxDialsDay)]) +
            tm(language, 81) + QStringLiteral(";\n");
  if (t.maxMinutesHour >= 0 && t.maxMinutesHour <= 23)
    text += QStringLiteral("  ") + tm(language, 90) + QLatin1Char(' ') + QString::number(t.maxMinutesHour) +
            tm(language, 94) + QLatin1Char(';');
  // With no rows, only the header and any notes above are returned.
  if (t.rows == 0) return text;

  // Notes ending in ';' leave the line open, so a newline is added before the totals.
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += QStringLiteral("  ") + tm(language, 83) + QStringLiteral(": ") + q(core::HistoryTotalsText(t, language)) +
          QLatin1Char('\n');
  text += QStringLiteral("  ") + tm(language, 95) + QStringLiteral(": ") + QString::number(t.phoneUnits) +
          tm(language, 81) + QLatin1Char('\n');
  auto fee = [&](long double v) { return fixed2(static_cast<double>(v)).rightJustified(3, QLatin1Char(' ')) + unit; };
  for (std::size_t i = 0; i < namedAccounts(accountNames); ++i) {
    // Blank names are skipped, but the numbering keeps the position, so the third account is still
    // [3].
    if (core::Trim(accountNames[i]).empty()) continue;
    const core::HistoryAccountTotals& a = t.accounts[i];
    text += QStringLiteral("  [") + QString::number(i + 1) + QStringLiteral("]:") + q(accountNames[i]) +
            word(language, "166", ": ") + fee(a.phoneFee) + word(language, "167", "  话时: ") +
            duration(language, a.phoneMinutes * 60) + QStringLiteral(";  ") + fee(a.netFee) +
            word(language, "168", "  网时: ") + duration(language, a.netSeconds) + QStringLiteral(";  ") +
            fee(a.extraFee) + word(language, "169", "  加时: ") + duration(language, a.extraSeconds) +
            QStringLiteral(";  ") + fee(a.phoneFee + a.netFee + a.extraFee) + word(language, "170", "  总时长: ") +
            duration(language, a.netSeconds + a.extraSeconds) + QLatin1Char('\n');
  }
  text += th(language, 45);
  const QStringList captions = FeeBucketCaptions(language);
  // days is the total across all buckets, and last is the highest bucket with days, whose entry
  // ends with '%' instead of '%;'. For example, buckets {3,0,1} print 75.00% and 25.00%.
  long long days = 0;
  int last = -1;
  for (std::size_t b = 0; b < t.feeBuckets.size(); ++b) {
    days += t.feeBuckets[b];
    if (t.feeBuckets[b] > 0) last = static_cast<int>(b);
  }
  for (int b = 0; b <= last; ++b) {
    const int count = t.feeBuckets[static_cast<std::size_t>(b)];
    if (count == 0) continue;
    text += QStringLiteral("\n    ") + captions[b] + QStringLiteral(": ") + QString::number(count) +
            word(language, "173", "天") + QLatin1Char(' ') + fixed2(percent(count, static_cast<double>(days))) +
            (b == last ? QStringLiteral("%") : QStringLiteral("%;"));
  }
  return text;
}

// Long: the pies side by side: one pass over the accounts, then the fee buckets, then the notes of each pie.
AnalysisPies BuildAnalysisPies(const HistoryTotals& t, const std::vector<std::string>& accountNames,
                               const TLanguage& language) {
  // Pie 0 holds each account's fee, pie 1 its time, pie 2 its fee per hour, pie 3 the days per fee
  // bucket and pie 4 the line speed. The notes go into text in that order of topics.
  AnalysisPies out;
  const QString unit = yuan(language);
  struct Shape {
    int radius, top, left, title;
  };
  // Radius, top, left and Tips_History title key of each pie, by pie index.
  static constexpr Shape kShapes[] = {
      {40, 30, 500, 102}, {30, 200, 400, 106}, {30, 200, 560, 107}, {40, 370, 500, 112}, {30, 550, 500, 121}};
  for (std::size_t p = 0; p < out.pies.size(); ++p) {
    out.pies[p].radius = kShapes[p].radius;
    out.pies[p].top = kShapes[p].top;
    out.pies[p].left = kShapes[p].left;
    out.pies[p].title = th(language, kShapes[p].title);
  }
  auto name = [&](int i) { return q(accountNames[static_cast<std::size_t>(i)]); };
  std::vector<std::pair<int, double>> fees, perHour, speeds;
  for (std::size_t i = 0; i < namedAccounts(accountNames); ++i) {
    const core::HistoryAccountTotals& a = t.accounts[i];
    const int pos = static_cast<int>(i);
    const double fee = finite(accountFee(a)), seconds = accountSeconds(a);
    if (fee > 0) {
      fees.emplace_back(pos, fee);
      out.pies[0].slices.push_back({name(pos), AccountColour(pos), fee});
    }
    if (seconds > 0) {
      out.pies[1].slices.push_back({name(pos), AccountColour(pos), seconds});
      // An account with time but no fee gets 0. It stays in perHour for the cheapest note but gets
      // no slice.
      const double hourly = fee / (seconds / 3600.0);
      perHour.emplace_back(pos, hourly);
      if (hourly > 0) out.pies[2].slices.push_back({name(pos), AccountColour(pos), hourly});
    }
    if (a.netSeconds > 0) {
      // Bytes per second of online time only; the time before metering is not counted.
      const double speed = static_cast<double>(a.bytes) / static_cast<double>(a.netSeconds);
      speeds.emplace_back(pos, speed);
      if (speed > 0) out.pies[4].slices.push_back({name(pos), AccountColour(pos), speed});
    }
  }
  QString& text = out.text;
  // The fee shares.
  const double feeTotal = out.pies[0].total();
  // The note needs two different positions. With one account, or two with equal fees, both
  // extremes are the first account and the note is left out.
  if (const Extremes e = extremes(fees); e.largest >= 0 && e.largest != e.smallest) {
    auto share = [&](int pos) {
      for (const auto& [p, v] : fees)
        if (p == pos) return fixed2(percent(v, feeTotal));
      return fixed2(0);
    };
    text += th(language, 103) + name(e.largest) + th(language, 104) + share(e.largest) + QStringLiteral("%;") +
            th(language, 105) + name(e.smallest) + word(language, "171", "这个帐号") + th(language, 104) +
            share(e.smallest) + QStringLiteral("%.\n");
  }
  // The cheapest and the dearest hour.
  if (const Extremes e = extremes(perHour); e.largest >= 0) {
    auto value = [&](int pos) {
      for (const auto& [p, v] : perHour)
        if (p == pos) return fixed2(v);
      return fixed2(0);
    };
    // The cheapest account is always named; the dearest is named only when it is a different
    // account.
    text += th(language, 108) + name(e.smallest) + th(language, 109) + value(e.smallest) + unit;
    if (e.largest != e.smallest)
      text += QLatin1Char(';') + th(language, 110) + name(e.largest) + th(language, 111) + value(e.largest) + unit;
    text += QStringLiteral(".\n");
  }
  // The days by their fee level.
  const QStringList captions = FeeBucketCaptions(language);
  int most = -1, least = -1;
  for (int b = 0; b < static_cast<int>(t.feeBuckets.size()); ++b) {
    const int count = t.feeBuckets[static_cast<std::size_t>(b)];
    if (count <= 0) continue;
    out.pies[3].slices.push_back({captions[b], AccountColour(b), static_cast<double>(count)});
    // Strict comparisons keep the lower bucket when counts tie.
    if (most < 0 || count > t.feeBuckets[static_cast<std::size_t>(most)]) most = b;
    if (least < 0 || count < t.feeBuckets[static_cast<std::size_t>(least)]) least = b;
  }
  if (most >= 0) {
    text += th(language, 113) + captions[most] + th(language, 114) + captions[least] + QStringLiteral(";\n");
    // The verdict follows the 1-based number of the busiest bucket: 1 gives 115, 2 gives 116, 3 to
    // 5 give 117, 6 and 7 give 118, and the rest give 119.
    const int bucket = most + 1;
    const int verdict = bucket == 1 ? 115 : bucket == 2 ? 116 : bucket <= 5 ? 117 : bucket <= 7 ? 118 : 119;
    text += th(language, 120) + th(language, verdict) + QLatin1Char('\n');
  }
  // The line speeds.
  if (const Extremes e = extremes(speeds); e.largest >= 0) {
    auto kb = [&](int pos) {
      for (const auto& [p, v] : speeds)
        if (p == pos) return fixed2(v / 1000.0);
      return fixed2(0);
    };
    double fast = 0, slow = 0;
    for (const auto& [p, v] : speeds) {
      if (p == e.largest) fast = v;
      if (p == e.smallest) slow = v;
    }
    long long s = 0;
    if (e.largest != e.smallest) {
      text += th(language, 122) + name(e.largest) + th(language, 123) + kb(e.largest) + QStringLiteral("K bps;") +
              th(language, 124) + name(e.smallest) + th(language, 125) + kb(e.smallest) + QStringLiteral("K bps.\n");
      // Speeds of 360000 and 240000 give 600000/1000/60/2 = 5.
      s = std::llround((fast + slow) / 1000.0 / 60.0 / 2.0);
    } else {
      text += th(language, 126) + name(e.largest) + th(language, 123) + kb(e.largest) + QStringLiteral("K bps.\n");
      s = std::llround(fast / 1000.0 / 60.0 / 2.0);
    }
    // An s below 3 gives 127, exactly 3 gives 128, and 4 to 99 give 129; above 99 there is no line
    // here. 130 follows in every case.
    if (s < 3)
      text += th(language, 127) + QLatin1Char('\n');
    else if (s == 3)
      text += th(language, 128) + QLatin1Char('\n');
    else if (s <= 99)
      text += th(language, 129) + QLatin1Char('\n');
    text += th(language, 130) + QLatin1Char('\n');
  }
  return out;
}

}  // namespace tarrivo::history
