/*
 * Shows the month-end forecast as a table with one row per account of a forecast result, and below
 * it a chart of the selected row's cumulative fee. TForecastView stores the result and fills the
 * table from it. Each change of the current cell hands the matching AccountForecast to
 * TForecastChart, which copies it and repaints. Texts come from the language given to SetLanguage,
 * or the one loaded at construction if that load succeeded; otherwise the word functions get a
 * null language. Refresh defers the work while the view is hidden, and showEvent runs it.
 */
#include "history/forecastview.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/history/forecastwords.h"
#include "core/text/pub.h"
#include "kit/qtext.h"

namespace tarrivo::history {

namespace {

using kit::q;

using core::ForecastWord;

}  // namespace

// The cumulative fee of one account over the billing period: the real days
// as a solid line, the forecast days dashed, and the range at the period's
// end as a bar.
class TForecastChart : public QWidget {
 public:
  explicit TForecastChart(QWidget* parent) : QWidget(parent) { setMinimumSize(320, 180); }

  // The forecast is copied, so the pointer need not outlive the call. A null pointer resets the
  // copy and clears shown_, and paintEvent then draws only the caption, which selectRow passes as
  // empty in that case.
  void setForecast(const core::AccountForecast* f, QString caption, QString actual, QString forecast,
                   QString notEnough) {
    forecast_ = f ? *f : core::AccountForecast{};
    shown_ = f != nullptr;
    caption_ = std::move(caption);
    actualText_ = std::move(actual);
    forecastText_ = std::move(forecast);
    notEnoughText_ = std::move(notEnough);
    update();
  }

 protected:
  // Drawing order is caption, then either the notice or the grid, axes, day labels, the two fee
  // lines, the end range and the legend.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    p.setPen(Qt::black);
    p.drawText(QRect(0, 2, width(), fm.height()), Qt::AlignHCenter, caption_);
    if (!shown_) return;
    const core::AccountForecast& f = forecast_;
    const std::vector<long double>& c = f.cumulative;
    // Too little history, or no days at all, gives the centred notice instead of a plot. The
    // emptiness check also guards c.back() and the indexing below.
    if (!f.enough || c.empty()) {
      p.setPen(Qt::darkGray);
      p.drawText(rect(), Qt::AlignCenter, notEnoughText_);
      return;
    }
    // Plot area inside room for the axis labels and the legend.
    const int left = fm.horizontalAdvance(QStringLiteral("0000.00")) + 8;
    // The plot begins after the width of a sample label plus 8 pixels and two text lines down, for
    // the caption and legend. It leaves about two text lines at the bottom for the day labels.
    // Each side is at least 10 pixels, so a tiny widget still gives a positive scale.
    const QRect plot(left, fm.height() * 2 + 4, std::max(10, width() - left - 16),
                     std::max(10, height() - fm.height() * 4 - 12));
    // The scale covers the high end of the range, the forecast and the last cumulative day. The
    // 0.01 floor keeps log10 and the division in y defined when every value is zero or negative.
    long double top = std::max({f.high, f.forecast, c.back(), 0.01L});
    // A round step for the grid lines.
    const double raw = static_cast<double>(top) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    // Takes the smallest of 1, 2, 5 or 10 times the power of ten that holds a quarter of the top.
    // A top of 137 gives raw 34.25, magnitude 10 and step 50, and the rounding below lifts the top
    // to 150, three grid steps.
    for (double m : {1.0, 2.0, 5.0, 10.0})
      if (raw <= m * magnitude) {
        step = m * magnitude;
        break;
      }
    // Rounding the top up to whole steps puts the highest grid line on the plot's top edge.
    top = static_cast<long double>(std::ceil(static_cast<double>(top) / step) * step);
    const int days = static_cast<int>(c.size());
    // The plot width is split into one slot per day, and day d ends at x(d + 1). The max(1, days)
    // is only a guard, because days is at least 1 past the check above.
    auto x = [&](double day) { return plot.left() + plot.width() * day / std::max(1, days); };
    // Fees map linearly from 0 at the bottom edge to top at the top edge, so a negative value
    // would fall below the axis.
    auto y = [&](long double fee) { return plot.bottom() - static_cast<double>(plot.height() * (fee / top)); };

    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    // The half-step slack absorbs floating error so that the line at top itself is drawn. Labels
    // get two decimals only when the step is below 1.
    for (double v = 0; v <= static_cast<double>(top) + step / 2; v += step) {
      p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
      p.save();
      p.setPen(Qt::black);
      p.drawText(QRectF(0, y(v) - fm.height() / 2.0, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(v, 'f', step < 1 ? 2 : 0));
      p.restore();
    }
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // Day labels: the first day, every fifth, the last.
    for (int d = 0; d < days; ++d) {
      // Keeps the first day, the last day, and each day whose 1-based number is a multiple of 5
      // unless it lies within 3 days of the last. With 31 days the labels are days 1, 5, 10, 15,
      // 20, 25 and 31; day 30 is dropped because it sits next to 31.
      if (d != 0 && d != days - 1 && ((d + 1) % 5 != 0 || d + 3 > days - 1)) continue;
      int yy = 0, mm = 0, dd = 0;
      // The label is the month and day of periodStart plus d, centred under that day's end point.
      core::DecodeDate(f.periodStart + d, &yy, &mm, &dd);
      const QString label = QStringLiteral("%1-%2").arg(mm).arg(dd);
      p.drawText(QRectF(x(d + 1) - 30, plot.bottom() + 2, 60, fm.height()), Qt::AlignHCenter, label);
    }

    // Each day's value is at the day's end; the line starts at the period's
    // start from what it began with.
    QPainterPath actual, ahead;
    // actualDays is clamped into 0..days, so a count beyond the cumulative vector cannot index
    // past it.
    const int real = std::clamp(f.actualDays, 0, days);
    actual.moveTo(x(0), y(f.startFee));
    for (int d = 0; d < real; ++d) actual.lineTo(x(d + 1), y(c[static_cast<std::size_t>(d)]));
    // The dashed part starts where the solid part ended, so the two lines join. That point is the
    // last real day's value, or startFee when there is no real day.
    ahead.moveTo(x(real), y(real > 0 ? c[static_cast<std::size_t>(real - 1)] : f.startFee));
    for (int d = real; d < days; ++d) ahead.lineTo(x(d + 1), y(c[static_cast<std::size_t>(d)]));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x00, 0x50, 0xC0), 2));
    p.drawPath(actual);
    p.setPen(QPen(QColor(0xD0, 0x60, 0x00), 2, Qt::DashLine));
    p.drawPath(ahead);
    // The range at the end.
    p.setPen(QPen(QColor(0xD0, 0x60, 0x00), 1));
    // The low-to-high bar stands at the end of the last day, with 8-pixel ticks at both ends.
    const double ex = x(days);
    p.drawLine(QPointF(ex, y(f.low)), QPointF(ex, y(f.high)));
    p.drawLine(QPointF(ex - 4, y(f.low)), QPointF(ex + 4, y(f.low)));
    p.drawLine(QPointF(ex - 4, y(f.high)), QPointF(ex + 4, y(f.high)));

    // Legend under the caption.
    const int ly = fm.height() + 4 + fm.height() / 2;
    // The second legend entry starts after the first entry's sample line, gap and text width, plus
    // 16 pixels.
    int lx = plot.left() + 4;
    p.setPen(QPen(QColor(0x00, 0x50, 0xC0), 2));
    p.drawLine(lx, ly, lx + 20, ly);
    p.setPen(Qt::black);
    p.drawText(QPoint(lx + 24, ly + fm.ascent() / 2 - 1), actualText_);
    lx += 24 + fm.horizontalAdvance(actualText_) + 16;
    p.setPen(QPen(QColor(0xD0, 0x60, 0x00), 2, Qt::DashLine));
    p.drawLine(lx, ly, lx + 20, ly);
    p.setPen(Qt::black);
    p.drawText(QPoint(lx + 24, ly + fm.ascent() / 2 - 1), forecastText_);
  }

 private:
  // The chart's own copy of the shown forecast. It stays a default value while no row is selected.
  core::AccountForecast forecast_;
  // False until setForecast receives a forecast. While false, paintEvent stops after the caption.
  bool shown_ = false;
  QString caption_, actualText_, forecastText_, notEnoughText_;
};

// The table has stretch 0 and the chart 2, and fillTable fixes the table's height, so the chart
// takes all the spare height.
TForecastView::TForecastView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ForecastView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("lblForecast"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  layout->addWidget(title_);
  table_ = new QTableWidget(0, 6, this);
  table_->setObjectName(QStringLiteral("gridForecast"));
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 0);
  chart_ = new TForecastChart(this);
  chart_->setObjectName(QStringLiteral("chartForecast"));
  layout->addWidget(chart_, 2);
  // Every move of the current cell, including the one fillTable makes, re-targets the chart.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { selectRow(row); });
  // The browser's language, as its window loads it.
  languageSet_ = language_.LoadCurrent("Chinese");
  applyTexts();
}

// The rows are rebuilt as well as the headers, because the not-enough word in column 2 also comes
// from the language.
void TForecastView::SetLanguage(const core::TLanguage& language) {
  language_ = language;
  languageSet_ = true;
  applyTexts();
  fillTable();
}

void TForecastView::Refresh(const std::vector<std::string>& accountNames) {
  if (!isVisible()) {
    // Worked out when the page is first shown, not with the window.
    pendingAccounts_ = accountNames;
    pending_ = true;
    return;
  }
  pending_ = false;
  // MachineForecastInput gathers this machine's data for the names, and ForecastAccounts works out
  // the result that ShowForecast stores and lists.
  ShowForecast(core::ForecastAccounts(core::MachineForecastInput(accountNames)));
}

void TForecastView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Refresh clears pending_ once the view is visible, so later shows do not recompute.
  if (pending_) Refresh(pendingAccounts_);
}

void TForecastView::ShowForecast(core::ForecastResult result) {
  result_ = std::move(result);
  fillTable();
}

void TForecastView::applyTexts() {
  const core::TLanguage* lang = languageSet_ ? &language_ : nullptr;
  auto w = [&](ForecastWord word) { return q(core::ForecastWordText(lang, word)); };
  title_->setText(w(ForecastWord::kTitle));
  table_->setHorizontalHeaderLabels({w(ForecastWord::kAccount), w(ForecastWord::kSoFar), w(ForecastWord::kForecast),
                                     w(ForecastWord::kRange), w(ForecastWord::kDays), w(ForecastWord::kPeriodEnd)});
}

void TForecastView::fillTable() {
  const core::TLanguage* lang = languageSet_ ? &language_ : nullptr;
  // The current row is kept across a refill and later clamped to the new last row. When nothing is
  // current, -1 becomes 0.
  const int current = std::max(0, table_->currentRow());
  table_->setRowCount(static_cast<int>(result_.accounts.size()));
  int row = 0;
  for (const core::AccountForecast& f : result_.accounts) {
    auto cell = [&](int column, const QString& text, Qt::Alignment align) {
      // setItem gives each new item to the table, replacing whatever was in that cell.
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(align | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    };
    const Qt::Alignment right = Qt::AlignRight;
    cell(0, q(f.account), Qt::AlignLeft);
    cell(1, q(core::ForecastAmountText(f.feeSoFar)), right);
    // Without enough history, the forecast cell holds the not-enough word and the range cell stays
    // empty.
    if (f.enough) {
      cell(2, q(core::ForecastAmountText(f.forecast)), right);
      cell(3, q(core::ForecastRangeText(f.low, f.high)), right);
    } else {
      cell(2, q(core::ForecastWordText(lang, ForecastWord::kNotEnough)), Qt::AlignLeft);
      cell(3, QString(), right);
    }
    cell(4, QString::number(f.historyDays), right);
    cell(5, q(core::DateToYMDText(f.periodEnd)), Qt::AlignLeft);
    ++row;
  }
  table_->resizeColumnsToContents();
  // The table is as tall as its rows: never a row cut in half.
  int height = table_->horizontalHeader()->height() + 2 * table_->frameWidth();
  for (int r = 0; r < row; ++r) height += table_->rowHeight(r);
  if (table_->horizontalScrollBar()->isVisible()) height += table_->horizontalScrollBar()->height();
  table_->setFixedHeight(height);
  if (row > 0) {
    // setCurrentCell emits currentCellChanged only when the cell actually moves. selectRow is
    // therefore also called directly, so the chart shows the new data for an unchanged row.
    table_->setCurrentCell(std::min(current, row - 1), 0);
    selectRow(std::min(current, row - 1));
  } else {
    selectRow(-1);
  }
}

void TForecastView::selectRow(int row) {
  const core::TLanguage* lang = languageSet_ ? &language_ : nullptr;
  auto w = [&](ForecastWord word) { return q(core::ForecastWordText(lang, word)); };
  // Any row outside the result, such as -1, gives a null forecast and an empty chart.
  const core::AccountForecast* f = row >= 0 && row < static_cast<int>(result_.accounts.size())
                                       ? &result_.accounts[static_cast<std::size_t>(row)]
                                       : nullptr;
  QString caption = w(ForecastWord::kChartTitle);
  // The %1 in the chart title is replaced by the account name with a plain replace rather than
  // arg, so a title without %1 stays as it is.
  caption.replace(QStringLiteral("%1"), f ? q(f->account) : QString());
  chart_->setForecast(f, f ? caption : QString(), w(ForecastWord::kActual), w(ForecastWord::kForecast),
                      w(ForecastWord::kNotEnough));
}

}  // namespace tarrivo::history
