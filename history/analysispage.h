#pragma once
// The browser's "Report" page: above a splitter the scroll box with the
// analysis text, the pies and the two settings tables (PaintBox2); below it
// the bar chart (PaintBox1) and the seven chart buttons, one down at a time.
// It draws the accumulators of the last read; nothing is stored.
//
// More widgets may follow the settings tables: add them to
// scrollContentLayout(), which holds PaintBox2 and then a stretch; insert
// before the stretch (index scrollContentLayout()->count() - 1).

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/history/historyquery.h"
#include "core/text/language.h"
#include "history/analysis.h"

class QButtonGroup;
class QScrollArea;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace tarrivo::history {

// A widget drawn by a callback (the paint boxes of the page).
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
  std::function<void(QPainter&)> onPaint;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The plan and tariff values of one account, as the settings tables show them.
struct AccountSettings {
  std::string name;
  core::TUserSetPlan plan;
  core::TAccountTariff tariff;
  int settlementDay = 0;
};
std::vector<AccountSettings> LoadAccountSettings(const std::vector<std::string>& accountNames,
                                                 const std::vector<std::string>& weekdayNames);

class TAnalysisPage : public QWidget {
  Q_OBJECT
 public:
  TAnalysisPage(const core::TLanguage& language, std::vector<std::string> accountNames, QWidget* parent = nullptr);

  QScrollArea* ScrollBox1 = nullptr;
  TPaintBox* PaintBox2 = nullptr;
  QSplitter* Splitter1 = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  // In button order: SpeedButton5, 6, 7, 13, 8, 9, 10 (see ChartMode).
  std::array<QToolButton*, kChartModeCount> chartButtons{};

  // The layout inside the scroll box: PaintBox2, then a stretch.
  QVBoxLayout* scrollContentLayout() const { return contentLayout_; }

  // The texts of the page's controls (section "control_history").
  void LoadLanguageTexts();
  // A read has finished: takes its accumulators and settlement day, builds
  // the analysis text and redraws the chart of the button that is down.
  void setRead(const core::HistoryTotals& totals, int settlementDay);
  // BuildAnalysisText: the text, the pies, the settings tables' values and
  // PaintBox2's height.
  void BuildAnalysisText();

  ChartMode chartMode() const { return mode_; }
  // The click of a chart button: it goes down and its chart is drawn.
  void chartButtonClick(ChartMode mode);
  // The series of the chart shown (at the present hour and weekday).
  BarSeries currentSeries() const;
  QString analysisText() const { return text_; }
  const AnalysisPies& pies() const { return pies_; }
  // The pies' offset from their places on the page (moved clear of the text).
  QPoint pieOffset() const { return pieOffset_; }

  // The drawing of the two paint boxes (also used to render them).
  void PaintBox1Paint(QPainter& painter);
  void PaintBox2Paint(QPainter& painter);
  // Both tables from `top`; answers the y below them.
  int DrawSettingsTables(QPainter& painter, int top) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int tablesHeight() const;
  void layoutContent();

  const core::TLanguage& language_;
  std::vector<std::string> accountNames_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QButtonGroup* group_ = nullptr;
  core::HistoryTotals totals_;
  int settlementDay_ = 1;
  ChartMode mode_ = ChartMode::kMonthTime;
  QString text_;
  AnalysisPies pies_;
  std::vector<AccountSettings> settings_;
  QPoint pieOffset_;
  int pieTextTop_ = 600;
};

}  // namespace tarrivo::history
