/*
 * Paints the records grid. THistoryCellDelegate takes each cell's text from
 * THistoryGridModel::cell, the raw figures from row and the per-row running values from running,
 * and the window's words and account data from a CellDrawContext it reads through a pointer. Each
 * cell is clipped and given the selection, correction or plain background; then a rule for its
 * column adds fills, shadowed text or a day or night icon. THistoryHeader adds two words after the
 * captions of the date columns.
 */
#include "history/celldraw.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "core/accounts/account.h"
#include "core/history/historyquery.h"
#include "core/history/historytable.h"
#include "core/text/byteunits.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "history/gridmodel.h"

namespace tarrivo::history {

namespace {

using namespace core;

// These go through BgrColor, so their literals hold blue in the high byte; the three QColor
// constants below take red, green, blue.
const QColor kBackground = BgrColor(0xFFFEFD);
const QColor kDiscountFill = BgrColor(0xFFC891);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kNavy(0, 0, 0x80);
const QColor kGreen(0, 0x80, 0);
const QColor kPurple(0x80, 0, 0x80);

// The amount a traffic text shows in `unit` (two decimals, half up), as
// AmountInUnit writes it.
double shownAmount(std::int64_t bytes, std::int64_t unit) {
  // Adding half a step and dividing by a hundredth of the unit rounds half up to hundredths: unit
  // 1,000,000 and bytes 3,504,999 give (3,504,999 + 5,000) / 10,000 = 350, so 3.50.
  const std::int64_t step = unit / 100;
  // Rounding the magnitude and restoring the sign makes negatives round away from zero: -3,505,000
  // with that unit gives -3.51.
  const std::int64_t magnitude = bytes < 0 ? -bytes : bytes;
  const auto hundredths = static_cast<double>((magnitude + step / 2) / step);
  return (bytes < 0 ? -hundredths : hundredths) / 100.0;
}

void text(QPainter* p, const QRect& r, const QString& t, Qt::Alignment align, const QColor& colour, int margin = 1) {
  p->setPen(colour);
  p->drawText(r.adjusted(margin, 0, -margin, 0), static_cast<int>(align | Qt::AlignVCenter), t);
}

// White one pixel down-right, the colour on top.
void shadowed(QPainter* p, const QRect& r, const QString& t, Qt::Alignment align, const QColor& colour) {
  text(p, r.translated(1, 1), t, align, Qt::white);
  text(p, r, t, align, colour);
}

// Sixteen vertices 22.5 degrees apart alternate between radius 5 and radius 2 about the centre,
// giving an eight-pointed blue star with no outline; the pen and brush set here last until paint
// restores the painter.
void drawNight(QPainter* p, const QRect& r) {
  const QPointF c = QRectF(r).center();
  QPainterPath star;
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8;
    const double radius = i % 2 == 0 ? 5 : 2;
    const QPointF pt(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
    if (i == 0)
      star.moveTo(pt);
    else
      star.lineTo(pt);
  }
  star.closeSubpath();
  p->setPen(Qt::NoPen);
  p->setBrush(Qt::blue);
  p->drawPath(star);
}

// Four gray 12-pixel strokes through the centre, then a yellow disc of radius 3 drawn over their
// crossing.
void drawSun(QPainter* p, const QRect& r) {
  const QPointF c = QRectF(r).center();
  p->setPen(Qt::gray);
  p->drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
  p->drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
  p->drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
  p->drawLine(QPointF(c.x() - 4, c.y() + 4), QPointF(c.x() + 4, c.y() - 4));
  p->setBrush(Qt::yellow);
  p->drawEllipse(c, 3, 3);
}

// Indexes 0, 2 and 4 get one colour; 1, 3 and 5 to 9 get the other (6 and 8 fail index <= 4);
// anything above 9 is silver.
QColor accountColour(int index) {
  if (index > 9) return kSilver;
  return index % 2 == 0 && index <= 4 ? BgrColor(0xC08000) : BgrColor(0x804000);
}

}  // namespace

// The low byte goes to red, the next to green, the third to blue; higher bits are dropped, so
// 0x0000FF is red.
QColor BgrColor(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QString BytesCellText(double bytes) {
  const auto b = static_cast<std::int64_t>(bytes);
  // Up to 1000 bytes in KB, above in MB (the suite's decimal units).
  if (b <= kBytesPerKB) return QString::fromStdString(AmountInUnit(b, kBytesPerKB)) + QStringLiteral("KB");
  return QString::fromStdString(MegabytesText(b));
}

QString KilobytesCellText(double kilobytes) {
  return QString::fromStdString(LargeTrafficText(static_cast<std::int64_t>(kilobytes) * kBytesPerKB));
}

// Only the pointer is kept, so the context must outlive the delegate.
THistoryCellDelegate::THistoryCellDelegate(const CellDrawContext* context, QHeaderView* header, QObject* parent)
    : QStyledItemDelegate(parent), context_(context), header_(header) {}

// Long: the grid's cell rules, one case per column kind, after the clip and background they share.
void THistoryCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Row figures and running values come only from THistoryGridModel; cells of any other model get
  // the default painting.
  const auto* model = qobject_cast<const THistoryGridModel*>(index.model());
  if (!model) return QStyledItemDelegate::paint(p, option, index);
  const QRect r = option.rect;
  // Every exit below restores this state, which also undoes the pens and brushes the helpers set.
  p->save();
  p->setClipRect(r);
  const int column = index.column();
  const HistoryFigures& row = model->row(index.row());
  // Selection takes precedence over the correction background, which takes precedence over the
  // plain one.
  p->fillRect(r, (option.state & QStyle::State_Selected) ? option.palette.highlight().color().lighter(170)
                 : row.needsCorrection                   ? BgrColor(kCorrectionBackground)
                                                         : kBackground);
  // This is checked before the call test, so a call row listed for correction also shows the red
  // word.
  if (row.needsCorrection && column == kColNetFee) {
    text(p, r, context_->needsCorrection, Qt::AlignLeft, Qt::red);
    p->restore();
    return;
  }
  const QString cell = QString::fromStdString(model->cell(index.row(), column));
  // An empty text stops after the background, so icons and fee words appear only where the model
  // gives the cell some text.
  if (cell.isEmpty()) {
    p->restore();
    return;
  }
  const Qt::Alignment right = Qt::AlignRight;
  const Qt::Alignment left = Qt::AlignLeft;

  // A telephone call has no network part: its net fee shows "..."; its own
  // cells (phone fee, minutes, units, the pricing note) stay.
  const bool call = row.lineSpeed >= kLinePhoneCall && row.lineSpeed <= kLineInternational;
  if (call && column == kColNetFee) {
    text(p, r, QStringLiteral("..."), left, Qt::black);
    p->restore();
    return;
  }

  switch (column) {
    case kColCountFee:
    case kColAddupTime:
    case kColServerIp:
    case kColLocalIp:
    case kColAverageByte:
      text(p, r, QString::fromStdString(PadSpaces(cell.toStdString(), 10)), left, Qt::black);
      break;
    case kColStartTag:
    case kColStopTag: {
      // The times are taken as seconds and hour is their whole hours; hours 0 to 5 and 20 on get
      // the star: 72,000 gives 20 and a star, 68,400 gives 19 and a sun.
      const int hour = (column == kColStartTag ? row.dialTime : row.hangupTime) / 3600;
      if (hour < 6 || hour > 19)
        drawNight(p, r);
      else
        drawSun(p, r);
      break;
    }
    case kColPhoneFee:
      // A package row with a non-zero fee falls to the last branch and shows the fee.
      if (row.phoneMark == kPhoneMarkDiscount) {
        p->fillRect(r, kDiscountFill);
        shadowed(p, r, cell.trimmed() + context_->discountMark, right, Qt::black);
      } else if (row.phoneMark == kPhoneMarkPackage && row.phoneFee == 0) {
        shadowed(p, r, context_->packageText, right, Qt::blue);
      } else {
        text(p, r, row.phoneFee == 0 ? QStringLiteral(" - ") : cell, right, Qt::black);
      }
      break;
    case kColNetFee:
      // Discount and over-time differ only in black or red ink; the within-base word and the red
      // exhausted figure show whatever the fee is; other marks show a zero fee as " - ".
      switch (row.netMark) {
        case kNetMarkDiscount:
        case kNetMarkOverTime:
          p->fillRect(r, kDiscountFill);
          shadowed(p, r, cell.trimmed() + context_->discountMark, right,
                   row.netMark == kNetMarkDiscount ? Qt::black : Qt::red);
          break;
        case kNetMarkPackage:
          // The package word only where the package covers the row; a
          // package share that is charged shows as the charge.
          if (row.netFee == 0)
            shadowed(p, r, context_->packageText, right, kGreen);
          else
            text(p, r, cell, right, Qt::black);
          break;
        case kNetMarkCap:
          if (row.netFee == 0)
            shadowed(p, r, context_->capText, right, Qt::blue);
          else
            text(p, r, cell, right, Qt::black);
          break;
        case kNetMarkWithinBase:
          shadowed(p, r, context_->withinBase, right, kNavy);
          break;
        case kNetMarkPackageExhausted:
          shadowed(p, r, cell, right, Qt::red);
          break;
        default:
          text(p, r, row.netFee == 0 ? QStringLiteral(" - ") : cell, right, Qt::black);
      }
      break;
    case kColBytes: {
      if (row.lineSpeed >= kLinePhoneCall && row.lineSpeed <= kLineInternational) {
        text(p, r, cell, right, Qt::black, 3);
        break;
      }
      const QString shown = BytesCellText(static_cast<double>(row.bytes));
      // n is the figure BytesCellText prints, in the unit it picks, so the bands at 100, 500 and
      // 1000 and the shadow above 5000 follow the number shown.
      const double n = shownAmount(row.bytes, row.bytes <= kBytesPerKB ? kBytesPerKB : kBytesPerMB);
      p->fillRect(r, BgrColor(n < 100 ? 0xDBE6E3 : n < 500 ? 0xEDFED3 : n < 1000 ? 0xFAECFA : 0xE8EFFF));
      if (n > 5000)
        shadowed(p, r.adjusted(0, 0, -3, 0), shown, right, Qt::black);
      else
        text(p, r, shown, right, Qt::black, 3);
      break;
    }
    case kColTotalByte: {
      // The isEmpty test matters because every string contains an empty word, which would zero
      // every cell; otherwise kilobytes are model->running(row).bytes truncated by integer
      // division.
      const std::int64_t kb = cell.contains(context_->totalByteNone) && !context_->totalByteNone.isEmpty()
                                  ? 0
                                  : model->running(index.row()).bytes / kBytesPerKB;
      const QString shown = KilobytesCellText(static_cast<double>(kb));
      if (kb > 1000000) p->fillRect(r, BgrColor(0xFAECFA));
      const std::int64_t bytes = kb * kBytesPerKB;
      if (shownAmount(bytes, bytes <= kBytesPerGB ? kBytesPerMB : kBytesPerGB) > 5000)
        shadowed(p, r, shown, right, Qt::black);
      else
        text(p, r, shown, right, Qt::black);
      break;
    }
    case kColNDelay:
    case kColPDelay: {
      const std::int64_t seconds = column == kColNDelay ? row.onlineSeconds : row.phoneSeconds;
      // Negative seconds truncate toward zero too, so -5,400 gives -1 and, like 0, plain black
      // text. Rows with 1, 2, 3 to 5 and 6 to 15 hours get a fill and white text; above 15 hours
      // there is no fill and a separate ink colour.
      const auto h = static_cast<int>(seconds < 0 ? -(-seconds / 3600) : seconds / 3600);
      QColor colour = Qt::black;
      if (h == 1)
        p->fillRect(r, BgrColor(0xAAEAFA));
      else if (h == 2)
        p->fillRect(r, BgrColor(0xFACAFA));
      else if (h >= 3 && h <= 5)
        p->fillRect(r, BgrColor(0x0ACAFF));
      else if (h >= 6 && h <= 15)
        p->fillRect(r, BgrColor(0x0A6AFF));
      else if (h > 15)
        colour = BgrColor(0xEE00AA);
      if (h >= 1)
        shadowed(p, r, cell, right, h > 15 ? colour : Qt::white);
      else
        text(p, r, cell, right, colour);
      break;
    }
    case kColPMin:
    case kColPTimes:
      text(p, r, (column == kColPMin ? row.phoneMinutes : row.phoneUnits) == 0 ? QStringLiteral("- ") : cell.trimmed(),
           right, Qt::black);
      break;
    case kColStartDate:
    case kColStopDate: {
      // "YYYY-MM-DD HH:MM:SS | HH:MM:SS[f"
      const QString date = cell.left(10), first = cell.mid(11, 8), second = cell.mid(22, 8);
      const HistoryRunning shownAbove = model->running(index.row());
      const bool newDay = column == kColStartDate ? shownAbove.newStartDay : shownAbove.newStopDay;
      const QFontMetrics fm(p->font());
      int x = r.left() + 2;
      // With style 1, a row on the same day as the one above gets a pale fill and no date, yet x
      // still skips the date's width so its times line up with the others.
      if (!newDay && context_->dateShowStyle == 1) {
        p->fillRect(r, BgrColor(0xE7F9FE));
        x += fm.horizontalAdvance(date);
      } else {
        // Days numbered 1 and 7 by DayOfWeek are drawn in red, the others in navy.
        const int dow = DayOfWeek(column == kColStartDate ? row.startDay : row.stopDay);
        p->setPen(dow == 1 || dow == 7 ? Qt::red : kNavy);
        p->drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, date);
        x += fm.horizontalAdvance(date);
      }
      // Each separator sits midway in the gap before the next piece: 10 pixels into the 20-pixel
      // gap after the date, 5 into the 10-pixel gap after the first time.
      p->setPen(BgrColor(0xFFEAD5));
      p->drawLine(x + 10, r.top(), x + 10, r.bottom());
      x += 20;
      p->setPen(Qt::black);
      p->drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, first);
      x += fm.horizontalAdvance(first);
      p->setPen(BgrColor(0xFFEAD5));
      p->drawLine(x + 5, r.top(), x + 5, r.bottom());
      x += 10;
      p->setPen(Qt::black);
      p->drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, second);
      break;
    }
    case kColConnect: {
      // A known accountIndex picks accountColour; otherwise a name with its own settings key stays
      // red, and any other name is silver unless a listed account name occurs in its text from the
      // first "[" on, the first such account giving the colour.
      QColor colour = Qt::red;
      if (row.accountIndex >= 0) {
        colour = accountColour(row.accountIndex);
      } else {
        const std::string name = cell.toStdString();
        if (!context_->accountKeyExists || !context_->accountKeyExists(name)) {
          // Coloured as the listed account named in its "[...]" part.
          const std::size_t open = name.find('[');
          const std::string tail = open == std::string::npos ? std::string() : name.substr(open);
          colour = kSilver;
          for (std::size_t i = 0; i < context_->accountNames.size() && !tail.empty(); ++i) {
            // Empty names are skipped because an empty string is found at position 0 of any tail.
            if (!context_->accountNames[i].empty() && tail.find(context_->accountNames[i]) != std::string::npos) {
              colour = accountColour(static_cast<int>(i));
              break;
            }
          }
        }
      }
      text(p, r, cell, left, colour);
      break;
    }
    case kColTotalFee: {
      const double fee = static_cast<double>(row.totalFee);
      // The fill needs a fee above 6 but the colour uses the rounded fee, so 5.6 is green with no
      // fill; fees above 50 are black again, and 0 or less shows " - ".
      if (fee > 6) p->fillRect(r, BgrColor(0xACD8F9));
      const long rounded = std::lround(fee);
      QColor colour = Qt::black;
      if (rounded >= 6 && rounded <= 10)
        colour = kGreen;
      else if (rounded >= 11 && rounded <= 20)
        colour = kPurple;
      else if (rounded >= 21 && rounded <= 50)
        colour = Qt::red;
      text(p, r, fee > 0 ? QString::fromStdString(PadSpaces(cell.toStdString(), 10)) : QStringLiteral(" - "), right,
           colour);
      break;
    }
    case kColSpeed: {
      const double speed = row.lineSpeed;
      QString shown = cell.trimmed();
      if (speed > 0) {
        // The speed is read as bits per second, floored to whole K, then to whole M past 999 K:
        // 56,000 gives "56K bps", 2,048,000 gives "2M bps".
        const double n = std::floor(speed / 1000);
        shown = n > 999 ? QString::number(std::floor(n / 1000)) + QStringLiteral("M bps")
                        : QString::number(n) + QStringLiteral("K bps");
      }
      text(p, r, shown, right, BgrColor(0x804000));
      break;
    }
    default:
      text(p, r, cell, left, Qt::black);
  }
  p->restore();
}

THistoryHeader::THistoryHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsMovable(true);
  setSectionsClickable(true);
  setHighlightSections(false);
}

void THistoryHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
  p->save();
  p->fillRect(rect, palette().button());
  p->setPen(palette().mid().color());
  p->drawRect(rect.adjusted(0, 0, -1, -1));
  p->setPen(palette().buttonText().color());
  const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
  p->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
  if (logicalIndex == kColStartDate || logicalIndex == kColStopDate) {
    const bool start = logicalIndex == kColStartDate;
    // These words sit at fixed offsets of 80 and 140 pixels, not measured from the caption's
    // width.
    p->drawText(rect.adjusted(80, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, start ? dialWord : hangupWord);
    p->drawText(rect.adjusted(140, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, start ? onlineWord : offlineWord);
  }
  p->restore();
}

}  // namespace tarrivo::history
