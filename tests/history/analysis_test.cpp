// The analysis page: the order and heights of the bar charts, the daily fee
// levels of a read, the drawn bars and pies at a few pixels, and a period
// without fees.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gmock/gmock.h>

#include "browser_fixture.h"
#include "history/analysis.h"
#include "history/analysispage.h"
#include "history/celldraw.h"

namespace tarrivo::history {
namespace {

using ::testing::HasSubstr;

// The user list passed to open(), so that the read covers a single user.
const std::vector<std::string> kAliceOnly = {"alice[16300]"};

// Loads the Chinese language so that labels such as weekday names and the analysis text match the
// strings checked below.
core::TLanguage chinese() {
  core::TLanguage l;
  l.LoadCurrent("Chinese");
  return l;
}

class AnalysisTest : public BrowserTest {};

// One expectation of bar order: the chart mode, the context given to ChartSeries, and the labels
// of the first and last drawn bars.
struct OrderCase {
  ChartMode mode;
  ChartContext context;
  const char* first;
  const char* last;
};

TEST_F(AnalysisTest, ChartsStartAfterTheSettlementDayAndAtTheCurrentHour) {
  const core::TLanguage language = chinese();
  const core::HistoryTotals totals;
  // With a settlement day of 20 the month runs from the 21st to the 20th. The hour charts start at
  // the current hour, so 14 runs from 14 to 13 and 0 runs from 0 to 23.
  const OrderCase cases[] = {
      {ChartMode::kMonthFee, {20, 9, 0}, "21", "20"},
      {ChartMode::kMonthTime, {20, 9, 0}, "21", "20"},
      {ChartMode::kMonthYield, {20, 9, 0}, "21", "20"},
      {ChartMode::kMonthDials, {31, 9, 0}, "1", "31"},  // a day 31 wraps round
      {ChartMode::kHours, {20, 14, 0}, "14", "13"},
      {ChartMode::kHours, {20, 0, 0}, "0", "23"},
  };
  for (const OrderCase& c : cases) {
    const BarSeries s = ChartSeries(c.mode, totals, c.context, language);
    // LayoutBarChart rotates the bars by startIndex, and order maps each drawn slot to an index
    // into labels and values.
    const BarChartLayout l = LayoutBarChart(QRect(0, 0, 800, 200), s.values, s.startIndex);
    ASSERT_EQ(l.order.size(), static_cast<std::size_t>(s.labels.size()));
    EXPECT_EQ(s.labels[l.order.front()].toStdString(), c.first) << static_cast<int>(c.mode);
    EXPECT_EQ(s.labels[l.order.back()].toStdString(), c.last) << static_cast<int>(c.mode);
  }
  // The week begins today.
  const BarSeries week = ChartSeries(ChartMode::kWeekFee, totals, {20, 9, 3}, language);
  EXPECT_TRUE(week.labels[LayoutBarChart(QRect(0, 0, 800, 200), week.values, week.startIndex).order.front()].startsWith(
      QStringLiteral("星期三")));
}

TEST_F(AnalysisTest, BarHeightsScaleFromZeroToARoundValue) {
  struct Case {
    std::vector<double> values;
    std::vector<int> heights;  // plot height 100
  };
  // A height is the value divided by the rounded scale top, times the plot height. With 3, 3, 3
  // the top is 5, so each bar is 3/5 of 100, which is 60. With 2, 4 the top is also 5, so 4 gives
  // 80.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},   {{3, 3, 3}, {60, 60, 60}},  // the scale ends at 5
      {{2, 4, 0}, {40, 80, 0}}, {{2, 4, 3}, {40, 80, 60}}, {{5}, {100}},
  };
  for (const Case& c : cases) {
    // Plot: 50 in from the left, 10 from the right, 20 from the top, 15 from the bottom.
    const BarChartLayout l = LayoutBarChart(QRect(0, 0, 360, 135), c.values, 0);
    // The margins given above leave 135 - 20 - 15 = 100 pixels of plot height.
    EXPECT_EQ(l.plotBottom - l.plotTop, 100);
    EXPECT_EQ(l.heights, c.heights) << c.values.size();
    for (int centre : l.centres) EXPECT_TRUE(centre > l.plotLeft && centre < l.plotRight);
  }
  // No values give no bars, even with a nonzero start index.
  EXPECT_TRUE(LayoutBarChart(QRect(0, 0, 360, 135), {}, 3).heights.empty());
  EXPECT_EQ(LayoutBarChart(QRect(0, 0, 360, 135), {1.83, 2.4}, 0).lo, 0) << "the scale starts at 0";
}

TEST_F(AnalysisTest, ScaleTopsAreRound) {
  struct Case {
    double largest;
    bool whole;
    double top;
  };
  // Worked tops on a real scale: 0 gives 1, 0.3 gives 0.5, 1.83 gives 2, 2.4 gives 2.5, an exact 2
  // stays 2 and 540 goes to 1000. A whole scale gives 2 for 0, 4 for 3, 8 for 7 and 50 for 25.
  const Case cases[] = {{0, false, 1},   {0.3, false, 0.5},  {1.83, false, 2}, {2.4, false, 2.5}, {16, false, 20},
                        {2.0, false, 2}, {540, false, 1000}, {0, true, 2},     {1.5, true, 2},    {3, true, 4},
                        {7, true, 8},    {25, true, 50},     {16, true, 20}};
  for (const Case& c : cases) EXPECT_EQ(RoundScaleTop(c.largest, c.whole), c.top) << c.largest << " " << c.whole;
}

TEST_F(AnalysisTest, DailyFeeLevels) {
  struct Case {
    long double fee;
    int bucket;
  };
  long double twenty = 0;
  for (int i = 0; i < 20; ++i) twenty += 0.1L;  // 2.00 with rounding noise
  // Levels step with the fee: below 2 is level 0, 2 up to 5 is level 1, 5 starts level 2, 11
  // starts level 5, and 30 or more is always level 9. The summed 2.00 must land in level 1 despite
  // its rounding noise.
  const Case cases[] = {{0, 0},      {1.99L, 0}, {2.00L, 1},  {twenty, 1}, {4.99L, 1}, {5, 2},
                        {10.99L, 4}, {11, 5},    {29.99L, 8}, {30, 9},     {300, 9}};
  for (const Case& c : cases) EXPECT_EQ(core::DailyFeeBucket(c.fee), c.bucket) << static_cast<double>(c.fee);
}

TEST_F(AnalysisTest, AReadCountsDaysByTheirFee) {
  using testing::historyRecord;
  // 3.00 an hour by the minute: 11 hours are 33.00, 40 minutes 2.00.
  env.writeFile("Fee/ThisMon.fic",
                testing::historyBytes(
                    {historyRecord(2004, 1, 10, 8, 0, 0, 19, 0, 0), historyRecord(2004, 1, 11, 8, 0, 0, 19, 0, 0),
                     historyRecord(2004, 1, 12, 8, 0, 0, 19, 0, 0), historyRecord(2004, 1, 13, 10, 0, 0, 10, 40, 0)}));
  env.writeFile("Fee/AutoGet.fic", "");
  auto form = open(&kAliceOnly);
  select(*form, 0);
  const core::HistoryTotals& t = form->totals();
  // Three 11-hour days cost 33.00 each, which is level 9, and the 40-minute day costs 2.00, which
  // is level 1. That gives the 75% and 25% checked in the text below.
  EXPECT_EQ(t.feeBuckets[9], 3);
  EXPECT_EQ(t.feeBuckets[1], 1);
  EXPECT_EQ(t.feeBuckets[0], 0);
  EXPECT_EQ(t.maxFeeDay, 10);  // ties keep the earlier day
  const QString text = form->analysisPage->analysisText();
  EXPECT_THAT(text.toStdString(), HasSubstr("  费用最多的一天是 10日:33.00元;"));
  EXPECT_THAT(text.toStdString(), HasSubstr(">30元: 3天 75.00%"));
  EXPECT_THAT(text.toStdString(), HasSubstr("2~ 5元: 1天 25.00%;"));
  // The pie of the daily fee levels has the two levels.
  ASSERT_EQ(form->analysisPage->pies().pies[3].slices.size(), 2u);
  // The pie counts days, 4 in all, split into its two slices.
  EXPECT_EQ(form->analysisPage->pies().pies[3].total(), 4);
}

TEST_F(AnalysisTest, TheBarOfAKnownDayHasItsColourUpToItsHeight) {
  const core::TLanguage language = chinese();
  core::HistoryTotals totals;
  // dayFee is indexed by day of the month while the series is zero-based, which is why the bars
  // are looked up at day - 1 below.
  totals.dayFee[5] = 8;
  totals.dayFee[6] = 2;
  const BarSeries s = ChartSeries(ChartMode::kMonthFee, totals, {20, 9, 0}, language);
  QImage image(700, 220, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QRect client(0, 0, 700, 220);
  {
    QPainter p(&image);
    // The painter is scoped so that painting ends before the image is read.
    DrawBarChart(p, client, s, BgrColor(kBarColour));
  }
  const BarChartLayout l = LayoutBarChart(client, s.values, s.startIndex);
  const QRgb bar = BgrColor(kBarColour).rgb();
  for (int day : {5, 6}) {
    // Finds the drawn slot of the day's series index; because of the rotation from the settlement
    // day, the slot is not the index itself.
    const auto slot = static_cast<std::size_t>(std::find(l.order.begin(), l.order.end(), day - 1) - l.order.begin());
    ASSERT_LT(slot, l.order.size());
    const int x = l.centres[slot], h = l.heights[slot];
    ASSERT_GT(h, 2);
    for (int y = l.plotBottom - 2; y > l.plotBottom - h; --y)  // inside the grey outline
      ASSERT_EQ(image.pixel(x, y), bar) << "day " << day << " y " << y;
    // Two pixels above the bar's top the colour must differ, so the bar stops at its height.
    EXPECT_NE(image.pixel(x, l.plotBottom - h - 2), bar);
  }
  // Day 5 is the largest, 8 on a scale to 10.
  EXPECT_EQ(l.heights[static_cast<std::size_t>(std::find(l.order.begin(), l.order.end(), 4) - l.order.begin())],
            std::lround((l.plotBottom - l.plotTop) * 0.8));
  // A day without fee shows no bar; the background is white.
  EXPECT_EQ(image.pixel(l.centres[0], l.plotBottom - 3), QColor(Qt::white).rgb());
}

TEST_F(AnalysisTest, APeriodWithoutFeesDrawsNoPie) {
  const core::TLanguage language = chinese();
  const core::HistoryTotals zero;
  // With all totals zero, every pie comes out with no slices and the text is empty.
  const AnalysisPies pies = BuildAnalysisPies(zero, {"alice[16300]", "dave[16200]"}, language);
  for (const AnalysisPie& pie : pies.pies) EXPECT_TRUE(pie.slices.empty());
  EXPECT_TRUE(pies.text.isEmpty());

  // A slice of a total of zero draws nothing at all.
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    DrawPie(p, 40, 40, QStringLiteral("T"), QStringLiteral("L"), Qt::red, 0, 0, 0, 10, 10);
  }
  // Every fifth pixel is sampled, so any drawn outline or label would cross the grid.
  for (int y = 0; y < 200; y += 5)
    for (int x = 0; x < 200; x += 5) ASSERT_EQ(image.pixel(x, y), QColor(Qt::white).rgb());

  // The page of an empty read: no pie where the pies stand.
  TAnalysisPage page(language, {"alice[16300]", "dave[16200]"});
  page.resize(1000, 700);
  page.setRead(zero, 20);
  // Grabbing the pie box renders it as an image, so it is painted without showing the page.
  const QImage drawn = page.PaintBox2->grab().toImage();
  ASSERT_FALSE(drawn.isNull());
  for (const AnalysisPie& pie : pies.pies) {
    // The centre uses the positions BuildAnalysisPies gave above for the same two users.
    const QPoint centre(pie.left + pie.radius, pie.top + pie.radius);
    EXPECT_EQ(drawn.pixel(centre), QColor(Qt::white).rgb());
  }
  const QImage chart = page.PaintBox1->grab().toImage();
  EXPECT_FALSE(chart.isNull());
}

TEST_F(AnalysisTest, OneChartButtonIsDownAndTheWheelScrollsFivePixels) {
  const core::TLanguage language = chinese();
  TAnalysisPage page(language, {"alice[16300]"});
  page.resize(900, 400);
  page.show();
  // The page starts on the month-time chart.
  EXPECT_EQ(page.chartMode(), ChartMode::kMonthTime);
  EXPECT_TRUE(page.chartButtons[static_cast<std::size_t>(ChartMode::kMonthTime)]->isChecked());
  // Clicking the hours button switches the mode, and the count below shows that the previous
  // button is released, so exactly one stays down.
  page.chartButtons[static_cast<std::size_t>(ChartMode::kHours)]->click();
  EXPECT_EQ(page.chartMode(), ChartMode::kHours);
  int down = 0;
  for (QToolButton* b : page.chartButtons) down += b->isChecked() ? 1 : 0;
  EXPECT_EQ(down, 1);

  QScrollBar* bar = page.ScrollBox1->verticalScrollBar();
  // The content must be taller than the view, or the wheel would have nothing to scroll.
  ASSERT_GT(bar->maximum(), 10);
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.ScrollBox1->viewport(), &e);
  };
  // A delta of -240, two notches down, moves 10 pixels, which is 5 per notch. Then 120 up moves
  // back 5, and 360 up stops at 0.
  wheel(-240);
  EXPECT_EQ(bar->value(), 10);
  wheel(120);
  EXPECT_EQ(bar->value(), 5);
  wheel(360);
  EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace tarrivo::history
