#pragma once
// The analysis of a read: the series behind the seven bar charts, the bar
// chart's geometry and drawing, the analysis text with the extremes, and the
// pies that compare the accounts and the daily fee levels. Everything comes
// from the accumulators the reader filled; nothing is stored.

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

#include "core/history/historyquery.h"
#include "core/text/language.h"

class QPainter;

namespace tarrivo::history {

// The charts in the order of their toggle buttons.
enum class ChartMode {
  kHours,       // SpeedButton5 "上网时段分配"
  kWeekFee,     // SpeedButton6 "周费用分配"
  kMonthFee,    // SpeedButton7 "月费用分配"
  kMonthTime,   // SpeedButton13 "月网时分配"
  kMonthDials,  // SpeedButton8 "月拨号次分配"
  kMonthBytes,  // SpeedButton9 "月流量分配"
  kMonthYield,  // SpeedButton10 "月利用效率"
};
inline constexpr int kChartModeCount = 7;

// The bar colour of every chart (0xBBGGRR).
inline constexpr unsigned kBarColour = 0xFFC891;

struct BarSeries {
  std::vector<double> values;
  QStringList labels;
  bool whole = false;  // counts (minutes, dials): the scale shows whole numbers
  int startIndex = 0;  // 0-based: the value shown first
  QString title;
};

// What a chart depends on besides the accumulators.
struct ChartContext {
  int settlementDay = 1;
  int currentHour = 0;   // 0 to 23
  int todayWeekday = 0;  // 0 Sunday to 6 Saturday
};

// The series of one chart, texts from `language`.
BarSeries ChartSeries(ChartMode mode, const core::HistoryTotals& totals, const ChartContext& context,
                      const core::TLanguage& language);

// The bar chart laid out in a client rectangle: the plot inside it, the
// scale, and per slot (display order) the value shown, its bar's centre and
// height in pixels.
struct BarChartLayout {
  int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;  // the plot's frame
  double hi = 0, lo = 0;
  int step = 0, half = 0;
  std::vector<int> order;  // index into the values, per slot
  std::vector<int> centres;
  std::vector<int> heights;
};
// The scale runs from 0 to a round value at or above the largest value (1,
// 2, 2.5 or 5 times a power of ten; for whole counts an even number up to
// 10, then 1, 2 or 5 times a power of ten, so that the middle mark is whole).
BarChartLayout LayoutBarChart(const QRect& client, const std::vector<double>& values, int startIndex,
                              bool whole = false);
double RoundScaleTop(double largest, bool whole);

// DrawBarChart: white background, title, frame, half-height line, scale,
// bars in `colour` and their labels.
void DrawBarChart(QPainter& painter, const QRect& client, const BarSeries& series, const QColor& colour);

// Writes `text` split at line breaks, one line per text height + 3 pixels
// starting at y + 3; answers the y of the last line.
int DrawTextLines(QPainter& painter, int x, int y, const QString& text);

// One slice from start / total to end / total of a full turn of the ellipse
// whose bounding box starts at (left, top); its label outside the ellipse at
// the slice's middle angle; the title (when not empty) centred under it.
// Nothing is drawn when total is not positive.
void DrawPie(QPainter& painter, int radiusX, int radiusY, const QString& title, const QString& label,
             const QColor& colour, double end, double start, double total, int top, int left);

// The bucket captions "0~ 2" ... ">30", each followed by the fee unit.
QStringList FeeBucketCaptions(const core::TLanguage& language);

// BuildAnalysisText: the text at the top of the analysis page.
QString BuildAnalysisText(const core::HistoryTotals& totals, const std::vector<std::string>& accountNames,
                          const core::TLanguage& language);

// A pie of the analysis page: one slice per positive value, and the text
// that names its extremes (empty when there is nothing to compare).
struct PieSlice {
  QString label;
  QColor colour;
  double value = 0;
};
struct AnalysisPie {
  int radius = 30;
  int top = 0, left = 0;
  QString title;
  std::vector<PieSlice> slices;
  double total() const;
};
struct AnalysisPies {
  std::array<AnalysisPie, 5> pies;  // fee, time, fee per hour, daily fee levels, speed
  QString text;                     // the sentences below the pies
};
AnalysisPies BuildAnalysisPies(const core::HistoryTotals& totals, const std::vector<std::string>& accountNames,
                               const core::TLanguage& language);

// The colour of the account at `position` in the account list.
QColor AccountColour(int position);

}  // namespace tarrivo::history
