/*
 * Paints the tariff summary as three rows: the two halves' titles, the column titles, and a data
 * row holding each half's price over its unit and, in every other column, a red tick or dash. Each
 * paint takes fresh data from the source callback and re-reads the titles from the language,
 * keeping a built-in title where a key has no text. columns() fixes each column's pixel edges and
 * title key, and the mark list in paintEvent follows that column order.
 */
#include "config/tariff/tariffchart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "config/tariff/tariffpagetexts.h"
#include "core/text/language.h"

namespace tarrivo::config {

namespace {

// Pixel x of the table's left and right edges and of the line between the telephone and network
// halves; columns() repeats these values.
constexpr int kLeft = 10;
constexpr int kRight = 560;
constexpr int kMiddle = 270;
// Title key k is kept at titles_[k - 88], so the 13 slots end at key 100.
constexpr int kFirstTitleKey = 88;

// Titles used when the language file has none (keys 88-100).
constexpr const char* kDefaultTitles[13] = {"电话费",   "标准",   "按次", "首3分", "节假日", "免费", "封顶",
                                            "优惠时段", "上网费", "标准", "超时",  "包月",   "限时"};

}  // namespace

TTariffChart::TTariffChart(QWidget* parent) : QWidget(parent) {
  // 570 wide (kRight plus a 10 pixel margin) and 94 high (three 30 pixel rows plus room for the
  // frame).
  setMinimumSize(kRight + 10, 3 * 30 + 4);
  for (std::size_t i = 0; i < titles_.size(); ++i) titles_[i] = QString::fromUtf8(kDefaultTitles[i]);
  fluxSentence_ = QString::fromUtf8(tariffwords::FluxChart.def);
}

void TTariffChart::loadTexts(const core::TLanguage& language) {
  language_ = &language;
  readTexts();
  update();
}

void TTariffChart::readTexts() {
  if (language_ == nullptr) return;
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    const std::string t = language_->Text("Tips_History", kFirstTitleKey + static_cast<int>(i));
    // A key with empty text keeps its built-in title.
    titles_[i] = t.empty() ? QString::fromUtf8(kDefaultTitles[i]) : QString::fromStdString(t);
  }
  fluxSentence_ = kit::LanguageWord(*language_, kToolboxTipSection, tariffwords::FluxChart);
}

int TTariffChart::rowHeight() const {
  QFont f = font();
  f.setPointSize(10);
  f.setBold(true);
  return QFontMetrics(f).height() + 10;
}

// The entries starting at 10 and 270 are the two price cells. The other 14 are mark columns, in
// the order of the marks array in paintEvent.
const std::array<TTariffChart::Column, 16>& TTariffChart::columns() {
  static const std::array<Column, 16> cols = {{{10, 74, 89},
                                               {74, 106, 90},
                                               {106, 146, 91},
                                               {146, 178, 92},
                                               {178, 210, 93},
                                               {210, 242, 94},
                                               {242, 270, 95},
                                               {270, 331, 97},
                                               {331, 359, 98},
                                               {359, 392, 91},
                                               {392, 420, 92},
                                               {420, 448, 93},
                                               {448, 476, 94},
                                               {476, 504, 99},
                                               {504, 532, 95},
                                               {532, 552, 100}}};
  return cols;
}

void TTariffChart::paintEvent(QPaintEvent*) {
  readTexts();
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  // Without a source, the default data paints an empty table with a dash in every mark column.
  const TariffChartData d = source ? source() : TariffChartData{};
  QFont base = font();
  if (d.flux) {
    base.setPointSize(10);
    base.setBold(false);
    p.setFont(base);
    p.setPen(Qt::black);
    p.drawText(QPoint(kLeft, 10 + QFontMetrics(base).ascent()), fluxSentence_);
    return;
  }
  const int h = rowHeight();
  const QColor green(0, 128, 0);
  // Frame, the middle line and the two row lines.
  p.setPen(QPen(green, 2));
  p.drawRect(kLeft, 0, kRight - kLeft, 3 * h);
  p.setPen(QPen(green, 1));
  p.drawLine(kMiddle, 0, kMiddle, 3 * h);
  p.drawLine(kLeft, h, kRight, h);
  p.drawLine(kLeft, 2 * h, kRight, 2 * h);
  // Column lines start at h, leaving the top row to the two half titles.
  for (const Column& c : columns()) p.drawLine(c.x2, h, c.x2, 3 * h);

  auto title = [this](int key) { return titles_[static_cast<std::size_t>(key - kFirstTitleKey)]; };
  // Titles of the two halves.
  QFont bold = base;
  bold.setPointSize(9);
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(Qt::black);
  const QFontMetrics bm(bold);
  // Key 88 is centred at x 140 over the telephone half, and key 96 at x 414 over the network half.
  for (const auto& [key, centre] : {std::pair{88, 140}, std::pair{96, 414}}) {
    const QString t = title(key);
    p.drawText(centre - bm.horizontalAdvance(t) / 2, 5 + bm.ascent(), t);
  }
  // Column titles and data texts in size 8.
  QFont small = base;
  small.setPointSize(8);
  small.setBold(false);
  p.setFont(small);
  for (const Column& c : columns())
    p.drawText(QRect(c.x1 + 1, h, c.x2 - c.x1 - 2, h), Qt::AlignCenter | Qt::TextWordWrap, title(c.title));

  const int y = 2 * h;
  auto cellText = [&](int x1, int x2, const QString& top, const QString& bottom) {
    p.setPen(Qt::black);
    p.drawText(QRect(x1 + 2, y + 1, x2 - x1 - 4, h / 2), Qt::AlignLeft | Qt::AlignVCenter, top);
    p.drawText(QRect(x1 + 2, y + h / 2, x2 - x1 - 4, h / 2), Qt::AlignLeft | Qt::AlignVCenter, bottom);
  };
  // The top line holds the price, the currency label and a slash, e.g. "0.50" then the label and
  // "/"; the unit text goes below it.
  cellText(kLeft, 74, d.phonePrice + d.yuan + "/", d.phoneUnits);
  cellText(kMiddle, 331, d.netPrice + d.yuan + "/", d.netUnits);

  auto mark = [&](int x1, int x2, bool on) {
    p.setPen(QPen(Qt::red, 2));
    if (on) {
      const QPoint tick[3] = {{x1 + 8, y + 8}, {x1 + 12, y + 15}, {x2 - 8, y + 5}};
      p.drawPolyline(tick, 3);
    } else {
      p.drawLine(x1 + 8, y + 11, x2 - 8, y + 11);
    }
  };
  auto under = [&](int x1, int x2, const QString& t) {
    p.setPen(Qt::black);
    p.drawText(QRect(x1 + 1, y + h / 2 + 2, x2 - x1 - 2, h / 2 - 2), Qt::AlignCenter, t);
  };
  // Mark columns in the order of columns() after each half's price cell,
  // with the amount some of them show under the mark.
  const std::pair<bool, QString> marks[] = {
      {d.perCall, {}},
      {d.phoneFirstOn, d.phoneFirst},
      {d.phoneHoliday, {}},
      {d.phoneFree, {}},
      {d.phoneLimited, d.phoneLimited ? d.phoneLimit : QString()},
      {d.phoneWindows, {}},
      {d.netOver, {}},
      {d.netFirstOn, d.netFirst},
      {d.netHoliday, {}},
      {d.netFree, {}},
      {d.cap, {}},
      {d.package, {}},
      {d.netWindows, {}},
      {d.timeLimitedPlan, {}},
  };
  // next steps through marks alongside the non-price columns. 16 columns less the 2 price cells
  // gives its 14 entries, so a new column needs a new entry.
  std::size_t next = 0;
  for (const Column& c : columns()) {
    if (c.x1 == kLeft || c.x1 == kMiddle) continue;  // the price cells
    const auto& [on, amount] = marks[next++];
    mark(c.x1, c.x2, on);
    // Only the first-unit amount and, while it is on, the phone limit have text to show under
    // their mark.
    if (!amount.isEmpty()) under(c.x1, c.x2, amount);
  }
  p.setPen(QPen(Qt::black, 1));
}

}  // namespace tarrivo::config
