#pragma once
// The month-end forecast on the browser's analysis page: per account the
// fee so far, the forecast and its range, the days of history and the end
// of the billing period, and a small chart of the cumulative fee of the
// selected account, real days and forecast days.

#include <QWidget>

#include <string>
#include <vector>

#include "core/history/forecast.h"
#include "core/text/language.h"

class QLabel;
class QTableWidget;

namespace tarrivo::history {

class TForecastChart;

class TForecastView : public QWidget {
  Q_OBJECT
 public:
  explicit TForecastView(QWidget* parent = nullptr);

  // Texts from this language (its "Tips_Forecast" section); the current
  // language's until then.
  void SetLanguage(const core::TLanguage& language);
  // Works the forecast out for these accounts on this machine, now.
  void Refresh(const std::vector<std::string>& accountNames);
  // Shows a forecast worked out elsewhere.
  void ShowForecast(core::ForecastResult result);

  const core::ForecastResult& forecast() const { return result_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void applyTexts();
  void fillTable();
  void selectRow(int row);

  core::TLanguage language_;
  bool languageSet_ = false;
  core::ForecastResult result_;
  std::vector<std::string> pendingAccounts_;  // worked out when first shown
  bool pending_ = false;
  QLabel* title_ = nullptr;
  QTableWidget* table_ = nullptr;
  TForecastChart* chart_ = nullptr;
};

}  // namespace tarrivo::history
