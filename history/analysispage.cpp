/*
 * Builds the history browser's report page: a vertical splitter whose upper scroll area holds
 * PaintBox2 (analysis text, pies, the pie sentences and two settings tables) and whose lower part
 * holds the PaintBox1 bar chart above seven exclusive chart buttons. setRead copies the totals and
 * settlement day, redraws the chart of the current mode and calls BuildAnalysisText, which
 * rebuilds the text, the pies and the per-account settings and then lets layoutContent size
 * PaintBox2. Both paint callbacks only read these members; the bar chart's series is computed at
 * paint time from the present hour and weekday. Both tables are described as column lists of
 * caption key, width and cell function and drawn by one routine. Wheel events on the scroll
 * viewport are consumed and turned into fixed pixel steps.
 */
#include "history/analysispage.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/history/historyquery.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "history/celldraw.h"
#include "kit/langtexts.h"
#include "kit/qtext.h"

namespace tarrivo::history {

namespace {

using core::TLanguage;

using kit::q;
// A text of section "Tips_History" by its number; all captions of the pies, the tables and their
// units come from here.
QString th(const TLanguage& l, int key) { return q(l.Text("Tips_History", key)); }

// The chart buttons: object name, control_history key, built-in caption.
struct ChartButton {
  const char* name;
  const char* key;
  const char* caption;
};
// The index of an entry is its ChartMode value and its button id, so the order must follow
// ChartMode.
constexpr ChartButton kChartButtons[kChartModeCount] = {
    {"SpeedButton5", "12", "上网时段分配"}, {"SpeedButton6", "13", "周费用分配"},
    {"SpeedButton7", "14", "月费用分配"},   {"SpeedButton13", "20", "月网时分配"},
    {"SpeedButton8", "15", "月拨号次分配"}, {"SpeedButton9", "16", "月流量分配"},
    {"SpeedButton10", "17", "月利用效率"},
};

constexpr int kWheelStep = 5;     // pixels per wheel notch
constexpr int kTableWidth = 900;  // room for the discount windows and the three package switches
// The left edge of both tables; column widths are added from here.
constexpr int kTableLeft = 10;

// --- The settings tables.

struct Cell {
  QString text;
  bool grey = false;  // a limit that is not switched on
  bool tick = false;  // a switch that is on
};

struct TableColumn {
  int captionKey;
  int width;  // 0: the rest of the table's width
  // Maps an account to the text, grey state and tick of its cell in this column.
  std::function<Cell(const AccountSettings&)> cell;
};

// Non-finite values print as 0; the long double is narrowed to double and printed with fixed
// decimals, e.g. 1.5 gives "1.50".
QString money(long double v, int decimals = 2) {
  return QString::number(std::isfinite(static_cast<double>(v)) ? static_cast<double>(v) : 0.0, 'f', decimals);
}
// Zero-padded hours and minutes, e.g. 125 gives "02:05"; hours are not capped, so 6000 gives
// "100:00".
QString hoursMinutes(std::int32_t minutes) {
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
Cell tick(bool on) { return Cell{QString(), false, on}; }
// A limit's value is always shown; the switch only decides whether it is grey.
Cell limit(bool on, const QString& text) { return Cell{text, !on, false}; }

// The plan table: the name column (width 0) takes the width the fixed columns leave, 900 - 572 =
// 328 pixels.
std::vector<TableColumn> planColumns() {
  using A = AccountSettings;
  return {
      {71, 0, [](const A& a) { return Cell{q(a.name)}; }},
      {72, 35, [](const A& a) { return tick(a.plan.mayDial); }},
      {73, 42, [](const A& a) { return limit(a.plan.connFeeLimitOn, money(a.plan.connFeeLimit)); }},
      {74, 42, [](const A& a) { return limit(a.plan.connTimeLimitOn, hoursMinutes(a.plan.connTimeLimit)); }},
      {75, 42, [](const A& a) { return limit(a.plan.dayFeeLimitOn, money(a.plan.dayFeeLimit)); }},
      {76, 42, [](const A& a) { return limit(a.plan.dayTimeLimitOn, hoursMinutes(a.plan.dayTimeLimit)); }},
      {77, 42, [](const A& a) { return limit(a.plan.monthFeeLimitOn, money(a.plan.monthFeeLimit)); }},
      {78, 42, [](const A& a) { return limit(a.plan.monthTimeLimitOn, hoursMinutes(a.plan.monthTimeLimit)); }},
      {79, 35, [](const A& a) { return tick(a.plan.hangupAtLimit); }},
      {80, 30, [](const A& a) { return tick(a.plan.save); }},
      {81, 30, [](const A& a) { return tick(a.plan.warn); }},
      {82, 40,
       [](const A& a) {
         // The idle time followed by a double quote.
         return limit(a.plan.keepAliveOn, QString::number(a.plan.keepAliveIdleTime) + QLatin1Char('"'));
       }},
      {83, 70,
       [](const A& a) {
         return limit(a.plan.idleHangupOn, QStringLiteral("≤") + QString::number(a.plan.idleSpeed) +
                                               QStringLiteral("b ≥") + QString::number(a.plan.idleTime) +
                                               QLatin1Char('"'));
       }},
      {84, 45,
       [](const A& a) {
         // The pause, a double quote, "×" and the count, e.g. pause 30 and count 3 give 30"×3.
         return limit(a.plan.redialOn, QString::number(a.plan.redialPause) + QStringLiteral("\"×") +
                                           QString::number(a.plan.redialCount));
       }},
      {85, 35, [](const A& a) { return limit(a.plan.mentionOn, QString::number(a.plan.mentionInterval)); }},
  };
}

// A rate per unit: "0.18/3min".
QString rate(const TLanguage& l, long double price, std::int32_t count, std::int32_t kind) {
  // Key 155 for hours, 156 for minutes, 157 for any other kind; the price is printed with three
  // decimals.
  const int key = kind == core::kUnitHours ? 155 : kind == core::kUnitMinutes ? 156 : 157;
  return money(price, 3) + QLatin1Char('/') + QString::number(count) + th(l, key).trimmed();
}

// Each discount window on a line of its own: "22:00-08:00 50%" (the share
// of the normal price charged); "-" when there is none.
QString windowsText(const core::TDiscountWindows& w) {
  QStringList lines;
  // The count is clamped to 0 and the size of `start`, so a negative count shows "-" and a larger
  // one does not index past `start`.
  for (int i = 0; i < std::clamp(w.count, 0, static_cast<std::int32_t>(w.start.size())); ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Keeps the first five characters of each time text, then the share in percent.
    lines << q(core::TimeToHMSText(w.start[at]).substr(0, 5)) + QLatin1Char('-') +
                 q(core::TimeToHMSText(w.end[at]).substr(0, 5)) + QLatin1Char(' ') + QString::number(w.payPercent[at]) +
                 QLatin1Char('%');
  }
  return lines.isEmpty() ? QStringLiteral("-") : lines.join(QLatin1Char('\n'));
}

// The lines an account's row of the tariff table takes (one per discount window).
int tariffRowLines(const AccountSettings& a) {
  // At least one line; each window count is capped at its `start` array's size.
  return std::max({1,
                   std::min(a.tariff.phoneWindows.count, static_cast<std::int32_t>(a.tariff.phoneWindows.start.size())),
                   std::min(a.tariff.netWindows.count, static_cast<std::int32_t>(a.tariff.netWindows.start.size()))});
}

// The rate cells hold `l` by reference, so the columns are only usable while the language lives;
// DrawSettingsTables uses them at once.
std::vector<TableColumn> tariffColumns(const TLanguage& l) {
  using A = AccountSettings;
  return {
      {71, 0, [](const A& a) { return Cell{q(a.name)}; }},
      {87, 30, [](const A& a) { return Cell{QString::number(a.settlementDay)}; }},
      // The telephone line.
      {89, 72,
       [&l](const A& a) { return Cell{rate(l, a.tariff.phoneRate, a.tariff.phoneUnitCount, a.tariff.phoneUnitKind)}; }},
      {90, 30, [](const A& a) { return tick(a.tariff.countByCalls); }},
      {91, 35, [](const A& a) { return limit(a.tariff.firstPeriodOn, money(a.tariff.firstPeriodRate)); }},
      {92, 30, [](const A& a) { return tick(a.tariff.phoneHoliday); }},
      {93, 30, [](const A& a) { return tick(a.tariff.freePhone); }},
      {94, 35, [](const A& a) { return limit(a.tariff.phoneQuotaOn, money(a.tariff.phoneQuota)); }},
      {95, 100, [](const A& a) { return Cell{windowsText(a.tariff.phoneWindows)}; }},
      // The network.
      {97, 75,
       [&l](const A& a) { return Cell{rate(l, a.tariff.netRate, a.tariff.netUnitCount, a.tariff.netUnitKind)}; }},
      {98, 30, [](const A& a) { return tick(a.tariff.netOverTimeOn); }},
      {91, 35, [](const A& a) { return limit(a.tariff.netFirstPeriodOn, money(a.tariff.netFirstPeriodRate)); }},
      {92, 30, [](const A& a) { return tick(a.tariff.netHoliday); }},
      {93, 30, [](const A& a) { return tick(a.tariff.freeNet); }},
      {95, 100, [](const A& a) { return Cell{windowsText(a.tariff.netWindows)}; }},
      // The three package switches of the Month key, each its own column.
      {99, 30, [](const A& a) { return tick(a.tariff.monthPackageOn); }},
      {239, 30, [](const A& a) { return tick(a.tariff.capOn); }},
      {240, 30, [](const A& a) { return tick(a.tariff.nightOn); }},
      {100, 30, [](const A& a) { return tick(a.plan.timeLimitedPlanOn); }},
  };
}
// The tariff table's two groups: the telephone columns 2 to 8, the network 9 to 18.
constexpr int kPhoneGroup[] = {88, 2, 9};
// Each group: caption key, first column and the column after its last, used as indexes into the
// table's x edges (19 columns give 20 edges).
constexpr int kNetGroup[] = {96, 9, 19};

// The width-0 column gets kTableWidth minus the fixed widths, at least 40: the tariff table's
// fixed columns add up to 782, so its name column is 118 pixels.
std::vector<int> columnWidths(const std::vector<TableColumn>& columns) {
  std::vector<int> w;
  int fixed = 0;
  for (const TableColumn& c : columns) fixed += c.width;
  for (const TableColumn& c : columns) w.push_back(c.width > 0 ? c.width : std::max(40, kTableWidth - fixed));
  return w;
}

// A two-stroke check mark around the cell's centre; save and restore keep the caller's pen.
void drawTick(QPainter& p, const QRect& r) {
  const QPoint c = r.center();
  p.save();
  p.setPen(QPen(Qt::black, 2));
  p.drawPolyline(QPolygon({c + QPoint(-5, 0), c + QPoint(-2, 4), c + QPoint(5, -4)}));
  p.restore();
}

}  // namespace

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (onPaint) onPaint(painter);
}

// Blank names are skipped, so the result can hold fewer entries than `accountNames`; each
// account's plan, tariff and settlement day are loaded by its name.
std::vector<AccountSettings> LoadAccountSettings(const std::vector<std::string>& accountNames,
                                                 const std::vector<std::string>& weekdayNames) {
  std::vector<AccountSettings> out;
  for (const std::string& name : accountNames) {
    if (core::Trim(name).empty()) continue;
    AccountSettings a;
    a.name = name;
    core::LoadUserSetPlan(name, a.plan, weekdayNames);
    core::LoadAccountTariff(name, a.tariff, accountNames);
    a.settlementDay = core::AccountSettlementDay(name);
    out.push_back(std::move(a));
  }
  return out;
}

// Builds the scroll area and the lower chart part, then lays out the page once with the empty
// totals so it has a size before the first read.
TAnalysisPage::TAnalysisPage(const TLanguage& language, std::vector<std::string> accountNames, QWidget* parent)
    : QWidget(parent), language_(language), accountNames_(std::move(accountNames)) {
  setObjectName(QStringLiteral("AnalysisPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  outer->addWidget(Splitter1);

  ScrollBox1 = new QScrollArea(Splitter1);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  // The content follows the viewport's width; the fixed height layoutContent gives PaintBox2 makes
  // the scroll range.
  ScrollBox1->setWidgetResizable(true);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("ScrollBox1Content"));
  content_->setAutoFillBackground(true);
  content_->setPalette(QPalette(Qt::white));
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(20, 5, 0, 0);
  contentLayout_->setSpacing(0);
  PaintBox2 = new TPaintBox(content_);
  PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
  PaintBox2->onPaint = [this](QPainter& p) { PaintBox2Paint(p); };
  contentLayout_->addWidget(PaintBox2);
  contentLayout_->addStretch(1);
  ScrollBox1->setWidget(content_);
  // Wheel events on the viewport go to eventFilter before the scroll area sees them.
  ScrollBox1->viewport()->installEventFilter(this);

  auto* lower = new QWidget(Splitter1);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->setSpacing(2);
  PaintBox1 = new TPaintBox(lower);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setMinimumHeight(120);
  PaintBox1->onPaint = [this](QPainter& p) { PaintBox1Paint(p); };
  lowerLayout->addWidget(PaintBox1, 1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(2, 0, 2, 2);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  for (int i = 0; i < kChartModeCount; ++i) {
    auto* b = new QToolButton(lower);
    b->setObjectName(QString::fromLatin1(kChartButtons[i].name));
    b->setText(QString::fromUtf8(kChartButtons[i].caption));
    b->setCheckable(true);
    b->setAutoRaise(true);
    group_->addButton(b, i);
    bar->addWidget(b);
    chartButtons[static_cast<std::size_t>(i)] = b;
    // The button's index is passed as its ChartMode.
    connect(b, &QToolButton::clicked, this, [this, i] { chartButtonClick(static_cast<ChartMode>(i)); });
  }
  bar->addStretch(1);
  lowerLayout->addLayout(bar);
  Splitter1->addWidget(ScrollBox1);
  Splitter1->addWidget(lower);
  Splitter1->setStretchFactor(0, 3);
  Splitter1->setStretchFactor(1, 2);
  Splitter1->setSizes({600, 400});
  // Puts the button of mode_'s initial value down without a click, so button and chart agree.
  chartButtons[static_cast<std::size_t>(ChartMode::kMonthTime)]->setChecked(true);
  BuildAnalysisText();
}

// Replaces the built-in button captions by the section's texts by key, then rebuilds the page,
// whose texts also come from the language.
void TAnalysisPage::LoadLanguageTexts() {
  std::vector<kit::ControlText> texts;
  for (const ChartButton& b : kChartButtons) texts.push_back({b.key, b.name});
  kit::ApplyLanguageTexts(this, language_, "control_history", texts);
  BuildAnalysisText();
}

void TAnalysisPage::setRead(const core::HistoryTotals& totals, int settlementDay) {
  totals_ = totals;
  settlementDay_ = settlementDay;
  // Redraws the chart of the button that is down with the new totals.
  chartButtonClick(mode_);
  BuildAnalysisText();
}

void TAnalysisPage::chartButtonClick(ChartMode mode) {
  mode_ = mode;
  // Keeps the button group in step when the mode is set from code, as setRead does; update only
  // schedules the repaint.
  chartButtons[static_cast<std::size_t>(mode)]->setChecked(true);
  PaintBox1->update();
}

BarSeries TAnalysisPage::currentSeries() const {
  const core::TDateTime now = core::Now();
  int hour = 0, minute = 0, second = 0, ms = 0;
  core::DecodeTime(now, &hour, &minute, &second, &ms);
  ChartContext context;
  context.settlementDay = settlementDay_;
  context.currentHour = hour;
  // DayOfWeek minus one, clamped into 0 to 6, is the weekday the context expects.
  context.todayWeekday = std::clamp(core::DayOfWeek(now) - 1, 0, 6);
  return ChartSeries(mode_, totals_, context, language_);
}

void TAnalysisPage::PaintBox1Paint(QPainter& painter) {
  painter.setFont(PaintBox1->font());
  DrawBarChart(painter, PaintBox1->rect(), currentSeries(), BgrColor(kBarColour));
}

// The text, pies and settings must all be ready before layoutContent, which measures them.
void TAnalysisPage::BuildAnalysisText() {
  text_ = history::BuildAnalysisText(totals_, accountNames_, language_);
  pies_ = BuildAnalysisPies(totals_, accountNames_, language_);
  std::vector<std::string> weekdays;
  // The weekday names are keys 11 to 17 of section "pnl_ISP_Step4".
  for (int i = 0; i < 7; ++i) weekdays.push_back(language_.Text("pnl_ISP_Step4", 11 + i));
  settings_ = LoadAccountSettings(accountNames_, weekdays);
  layoutContent();
}

// An estimate of both tables' height: with font height 16 (row 31), two accounts and one tariff
// row of three windows, 4 × 31 + 10 + 5 × 31 + 2 × 16 = 321.
int TAnalysisPage::tablesHeight() const {
  const int row = QFontMetrics(PaintBox2->font()).height() + 15;
  const int accounts = static_cast<int>(settings_.size());
  int windowLines = 0;  // the tariff rows' lines beyond their first
  for (const AccountSettings& a : settings_) windowLines += tariffRowLines(a) - 1;
  // Each table: its caption and header rows; the tariff table also a row of
  // the two groups; a gap between the tables.
  return (2 + accounts) * row + 10 + (3 + accounts) * row + windowLines * QFontMetrics(PaintBox2->font()).height();
}

void TAnalysisPage::layoutContent() {
  const QFontMetrics fm(PaintBox2->font());
  const int lineHeight = fm.height() + 3;
  const QStringList lines = text_.split(QLatin1Char('\n'));
  int textWidth = 0;
  for (const QString& l : lines) textWidth = std::max(textWidth, fm.horizontalAdvance(l));
  const int textEnd = 5 + 3 + static_cast<int>(lines.size()) * lineHeight;

  // The pies stand right of the text; when the page is too narrow for that,
  // below it.
  const int width = std::max(ScrollBox1->viewport()->width() - 20, 1);
  // How far the text's right edge plus 20 pixels runs past x 320, e.g. a text 400 wide gives 105.
  const int shift = std::max(0, 5 + textWidth + 20 - 320);
  // The shifted pies stay to the right when shift + 720 fits the width; with width 700 and shift
  // 105 (825 > 720) they move below the text. With no shift they always stay to the right.
  pieOffset_ = shift + 720 <= std::max(width, 720) ? QPoint(shift, 0) : QPoint(0, textEnd + 10);
  bool anyPie = false;
  int pieBottom = 0;
  for (const AnalysisPie& pie : pies_.pies) {
    if (pie.slices.empty()) continue;
    anyPie = true;
    // A pie's bottom: top, diameter, 20 pixels and a text line for its title, moved by the offset.
    pieBottom = std::max(pieBottom, pie.top + 2 * pie.radius + 20 + fm.height() + pieOffset_.y());
  }
  if (!anyPie) pieOffset_ = QPoint();
  // The pie sentences start at 600 at the least, and below both the text and the pies.
  pieTextTop_ = std::max({600, textEnd + 20, pieBottom + 10});
  const int pieTextLines = pies_.text.isEmpty() ? 0 : static_cast<int>(pies_.text.split(QLatin1Char('\n')).size());
  // Mirrors PaintBox2Paint: the pie sentences, the line of caption 131, then a 10-pixel gap before
  // the tables.
  const int tablesTop = pieTextTop_ + 3 + (pieTextLines + 1) * lineHeight + 10;
  const int accounts = static_cast<int>(accountNames_.size());
  // A rough height from the text's line count, the account count and fixed margins; the larger of
  // this and the measured bottom of the tables is used.
  const int designHeight = (static_cast<int>(text_.count(QLatin1Char('\n'))) + 28) * lineHeight +
                           (2 * accounts + 4) * (fm.height() + 15) + 300;
  PaintBox2->setFixedHeight(std::max(designHeight, tablesTop + tablesHeight() + 20));
  // Wide enough for the tables (920 pixels) and, when there are pies, for their shifted right
  // edge.
  PaintBox2->setMinimumWidth(std::max(kTableLeft + kTableWidth + 10, anyPie ? 720 + pieOffset_.x() : 0));
  PaintBox2->update();
}

void TAnalysisPage::PaintBox2Paint(QPainter& painter) {
  painter.fillRect(PaintBox2->rect(), Qt::white);
  painter.setFont(PaintBox2->font());
  painter.setPen(Qt::black);
  DrawTextLines(painter, 5, 5, text_);
  for (const AnalysisPie& pie : pies_.pies) {
    const double total = pie.total();
    double start = 0;
    for (std::size_t i = 0; i < pie.slices.size(); ++i) {
      const PieSlice& s = pie.slices[i];
      // Slices follow each other from `start`; the title goes with the first slice only, so it is
      // drawn once per pie.
      DrawPie(painter, pie.radius, pie.radius, i == 0 ? pie.title : QString(), s.label, s.colour, start + s.value,
              start, total, pie.top + pieOffset_.y(), pie.left + pieOffset_.x());
      start += s.value;
    }
  }
  // Font and pen are set again because DrawPie may have changed them.
  painter.setFont(PaintBox2->font());
  painter.setPen(Qt::black);
  int y = pieTextTop_;
  const int lineHeight = QFontMetrics(painter.font()).height() + 3;
  if (!pies_.text.isEmpty())
    y = DrawTextLines(painter, 5, y, pies_.text.chopped(pies_.text.endsWith('\n') ? 1 : 0)) + lineHeight - 3;
  // The tables start lineHeight + 10 below caption 131, as layoutContent assumed.
  y = DrawTextLines(painter, 5, y, th(language_, 131)) + lineHeight + 10;
  DrawSettingsTables(painter, y);
}

int TAnalysisPage::DrawSettingsTables(QPainter& painter, int top) const {
  painter.save();
  QFont font = PaintBox2->font();
  const int row = QFontMetrics(font).height() + 15;
  QFont small = font;
  // Headers, group captions and cells use a 10-pixel font; only the table captions use the box's
  // font.
  small.setPixelSize(10);
  const QColor grey(0x80, 0x80, 0x80);

  const int smallLine = QFontMetrics(small).height();
  // Draws one table from `y`: caption row, group row when `groups`, header row, one row per
  // account, then grid and frame; answers the y below its last row.
  auto drawTable = [&](int y, int titleKey, const std::vector<TableColumn>& columns, bool groups) {
    const std::vector<int> widths = columnWidths(columns);
    std::vector<int> xs{kTableLeft};
    for (int w : widths) xs.push_back(xs.back() + w);
    const int right = xs.back();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.fillRect(QRect(kTableLeft, y, right - kTableLeft, row), QColor(0xE8, 0xEF, 0xFF));
    painter.drawText(QRect(kTableLeft + 4, y, right - kTableLeft - 8, row), Qt::AlignLeft | Qt::AlignVCenter,
                     th(language_, titleKey));
    const int frameTop = y;
    y += row;
    painter.setFont(small);
    if (groups) {
      for (const int* g : {kPhoneGroup, kNetGroup}) {
        const QRect r(xs[static_cast<std::size_t>(g[1])], y,
                      xs[static_cast<std::size_t>(g[2])] - xs[static_cast<std::size_t>(g[1])], row);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.drawText(r, Qt::AlignCenter, th(language_, g[0]));
      }
      y += row;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const QRect r(xs[c], y, widths[c], row);
      painter.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
      painter.drawText(r.adjusted(1, 0, -1, 0), Qt::AlignCenter | Qt::TextWordWrap,
                       th(language_, columns[c].captionKey));
    }
    std::vector<int> rowTops{y};
    y += row;
    for (const AccountSettings& a : settings_) {
      rowTops.push_back(y);
      // A tariff row grows by one small-font line per discount window beyond the first, as its
      // window cells need.
      const int height = row + (groups ? tariffRowLines(a) - 1 : 0) * smallLine;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const QRect r(xs[c], y, widths[c], height);
        const Cell cell = columns[c].cell(a);
        // Tick cells have no text, so the mark and an empty text share the cell.
        if (cell.tick) drawTick(painter, r);
        painter.setPen(cell.grey ? grey : QColor(Qt::black));
        const QFontMetrics fm(small);
        QStringList shown;
        for (const QString& line : cell.text.split(QLatin1Char('\n')))
          shown << fm.elidedText(line, Qt::ElideRight, r.width() - 6);
        painter.drawText(r.adjusted(3, 0, -3, 0), (c == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                         shown.join(QLatin1Char('\n')));
      }
      y += height;
    }
    // The grid lines and the frame.
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    const int headerTop = frameTop + row + (groups ? row : 0);
    // Inner column lines start at the header, so the caption and group rows stay undivided; the
    // outer edges come from the frame.
    for (std::size_t c = 1; c + 1 < xs.size(); ++c) painter.drawLine(xs[c], headerTop, xs[c], y);
    for (int ry : rowTops) painter.drawLine(kTableLeft, ry, right, ry);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(kTableLeft, frameTop, right - kTableLeft - 1, y - frameTop - 1));
    return y;
  };
  int y = drawTable(top, 70, planColumns(), false);
  // The tariff table starts 10 pixels below the plan table.
  y = drawTable(y + 10, 86, tariffColumns(language_), true);
  painter.restore();
  return y;
}

// Wheel events on the viewport are always consumed, even with no vertical delta, so only this
// scrolling applies.
bool TAnalysisPage::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ScrollBox1->viewport() && e->type() == QEvent::Wheel) {
    const auto* w = static_cast<QWheelEvent*>(e);
    const int delta = w->angleDelta().y();
    if (delta != 0) {
      // 120 per notch; smaller deltas count as one notch in their direction. A delta of 240 gives
      // 2 notches, 10 pixels up, clamped into the bar's range.
      const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
      QScrollBar* bar = ScrollBox1->verticalScrollBar();
      bar->setValue(std::clamp(bar->value() - notches * kWheelStep, 0, bar->maximum()));
    }
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TAnalysisPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The pies' place depends on the viewport's width, so the page is laid out again.
  layoutContent();
}

}  // namespace tarrivo::history
