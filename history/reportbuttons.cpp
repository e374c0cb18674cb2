#include "history/reportbuttons.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdlib>

#include "connection/accountlist.h"
#include "core/history/historyquery.h"
#include "core/history/historytable.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "kit/msg.h"
#include "kit/qtext.h"
#include "platform/system.h"

namespace tarrivo::history {

namespace {

using kit::q;

// The listing's page: landscape, a fixed-pitch face that gives a Chinese
// character the room of two digits, as the listing's widths count it.
constexpr double kLargestPoints = 10.0;
const char* const kListingFaces[] = {"WenQuanYi Micro Hei Mono", "Noto Sans Mono CJK SC", "DejaVu Sans Mono"};

// Draws one listing line on its grid of columns: runs of narrow characters
// as they come (a fixed-pitch face keeps them on the grid), each wide
// character in the two columns it is counted for, whatever its own advance.
void drawOnColumns(QPainter& painter, double y, const QString& line, double column) {
  const QList<uint> points = line.toUcs4();
  int col = 0, runStart = 0;
  QString run;
  auto flush = [&] {
    if (!run.isEmpty()) painter.drawText(QPointF(runStart * column, y), run);
    run.clear();
  };
  for (uint cp : points) {
    if (core::IsWideCharacter(cp)) {
      flush();
      painter.drawText(QPointF(col * column, y), QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1));
      col += 2;
      runStart = col;
      continue;
    }
    if (run.isEmpty()) runStart = col;
    run += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    ++col;
  }
  flush();
}

}  // namespace

TReportButtons::TReportButtons(TBrowserHost& host, const TReportButtonSet& buttons, QObject* parent)
    : QObject(parent), host_(host) {
  connect(buttons.text, &QAbstractButton::clicked, this, &TReportButtons::btnTextClick);
  connect(buttons.html, &QAbstractButton::clicked, this, &TReportButtons::btnHTMLClick);
  connect(buttons.print, &QAbstractButton::clicked, this, &TReportButtons::btnPrintClick);
}

bool TReportButtons::haveRows() const {
  // A read in progress has not listed every row yet.
  return !host_.isReading() && host_.listedRows().size() > 0;
}

core::HistoryReportGrid TReportButtons::grid() const {
  // The rows as the grid shows them, in its order.
  return core::ReportGridOfTable(host_.listedRows());
}

core::HistoryReportTexts TReportButtons::texts() const {
  core::HistoryReportTexts t = core::ReportTextsOf(host_.language(), core::Now());
  const connection::TAccountListing accounts = connection::BuildMachineAccountList();
  t.accountNames = accounts.accountNames;
  t.plainNames = accounts.connectionNames;
  return t;
}

void TReportButtons::notify(const QString& text) {
  notice_ = text;
  // Neither the status line nor the popup keeps the notice for long: both
  // sit over the window's own buttons and figures.
  host_.showStatus(text, kNoticeMs);
  kit::ShowMessagePopup(text, kNoticeMs);
}

void TReportButtons::noteUnreadable(const core::HistoryReportCounts& counts) {
  if (counts.unreadable == 0) return;
  notify(QString::number(static_cast<qulonglong>(counts.unreadable)) +
         q(host_.language().Text("Tips_History", 183, "条记录的数字无法读取，未计入合计。")));
}

void TReportButtons::writeFile(bool html) {
  if (!haveRows()) return;
  notice_.clear();
  const core::HistoryReportGrid g = grid();
  const core::HistoryReportTexts t = texts();
  core::HistoryReportCounts counts;
  const core::ReportWriteResult w = core::WriteHistoryReportFile(core::ReportSaveDir(), html, g, t, &counts);
  if (!w.ok) {
    // Nothing was written, so nothing is opened.
    notify(q(host_.language().Text("Tips_History", 182, "无法写入报表文件：")) + q(w.path));
    return;
  }
  noteUnreadable(counts);
  const std::string folder = w.path.substr(0, w.path.rfind('/'));
  platform::ShellExecuteA("open", w.path, "", folder, platform::SW_SHOWNORMAL);
  emit reportWritten(q(w.path));
}

void TReportButtons::btnTextClick() { writeFile(false); }

void TReportButtons::btnHTMLClick() { writeFile(true); }

void TReportButtons::btnPrintClick() {
  if (!haveRows()) return;
  notice_.clear();
  core::HistoryReportCounts counts;
  const std::vector<std::string> lines = core::HistoryReportListing(grid(), texts(), &counts);

  QPrinter printer(QPrinter::HighResolution);
  const char* pdf = std::getenv(kPrintToVariable);
  if (pdf && *pdf) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(pdf));
  } else if (QPrinterInfo::defaultPrinter().isNull()) {
    notify(q(host_.language().Text("Tips_History", 181, "没有可用的打印机，无法打印。")));
    return;
  }
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(q(lines.empty() ? std::string() : lines.front()));
  if (!printListing(printer, lines)) {
    notify(q(host_.language().Text("Tips_History", 181, "没有可用的打印机，无法打印。")));
    return;
  }
  noteUnreadable(counts);
}

bool TReportButtons::printListing(QPrinter& printer, const std::vector<std::string>& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QFont font;
  font.setStyleHint(QFont::TypeWriter);
  QStringList faces;
  for (const char* f : kListingFaces) faces << QString::fromLatin1(f);
  font.setFamilies(faces);
  font.setFixedPitch(true);
  font.setPointSizeF(kLargestPoints);

  // The widest line decides the size: every line fits the page's width.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  QFontMetricsF metrics(font, &printer);
  std::size_t columns = 1;
  for (const std::string& l : lines) columns = std::max(columns, core::DisplayColumns(l));
  double width = metrics.horizontalAdvance(QLatin1Char('0')) * static_cast<double>(columns);
  if (width > page.width() && width > 0) {
    font.setPointSizeF(std::max(4.0, kLargestPoints * page.width() / width));
    metrics = QFontMetricsF(font, &printer);
  }
  painter.setFont(font);
  const double column = metrics.horizontalAdvance(QLatin1Char('0'));
  const double step = metrics.lineSpacing();
  double y = metrics.ascent();
  for (const std::string& l : lines) {
    if (y > page.height() && y > step) {
      printer.newPage();
      y = metrics.ascent();
    }
    drawOnColumns(painter, y, q(l), column);
    y += step;
  }
  return painter.end();
}

}  // namespace tarrivo::history
