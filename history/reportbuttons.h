#pragma once
// The browser's report buttons: "文本" writes Dial.txt, "网页" writes
// Dial.htm (both into the save folder, then opened with the desktop's
// program), "打印" prints the fixed-width listing. All three take the rows
// the grid lists, in its order, through core/history/historyreport.

#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "core/history/historyreport.h"
#include "history/browserhost.h"

class QPrinter;

namespace tarrivo::history {

// Environment: a PDF file to print into instead of the default printer.
inline constexpr const char* kPrintToVariable = "TARRIVO_PRINT_TO";
// How long the browser's notices stay on the status line and in the popup.
inline constexpr int kNoticeMs = 8000;

class TReportButtons : public QObject {
  Q_OBJECT
 public:
  // Answers the buttons; goes with `parent` (the window).
  TReportButtons(TBrowserHost& host, const TReportButtonSet& buttons, QObject* parent);

  void btnTextClick();
  void btnHTMLClick();
  void btnPrintClick();

  // The last notice shown to the user ("" when none): a file that could not
  // be written, no printer, rows left out of the totals.
  const QString& lastNotice() const { return notice_; }

 signals:
  void reportWritten(const QString& path);

 private:
  bool haveRows() const;
  core::HistoryReportGrid grid() const;
  core::HistoryReportTexts texts() const;
  void writeFile(bool html);
  void notify(const QString& text);
  void noteUnreadable(const core::HistoryReportCounts& counts);
  bool printListing(QPrinter& printer, const std::vector<std::string>& lines);

  TBrowserHost& host_;
  QString notice_;
};

}  // namespace tarrivo::history
