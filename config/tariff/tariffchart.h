#pragma once
// The tariff summary on the finish page of the tariff wizard: a small table
// painted from the fields being edited (prices, units, and a tick or a dash
// per optional rule). Its titles come from the language file, read once.

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

namespace tarrivo::core {
class TLanguage;
}

namespace tarrivo::config {

// What the table shows, taken from the pages' fields when painting.
struct TariffChartData {
  bool flux = false;  // traffic tariff: one sentence instead of the table
  QString yuan;       // the currency label
  // Telephone half.
  QString phonePrice, phoneUnits, phoneFirst, phoneLimit;  // units: count and unit name
  bool perCall = false, phoneFirstOn = false, phoneHoliday = false, phoneFree = false, phoneLimited = false,
       phoneWindows = false;
  // Network half.
  QString netPrice, netUnits, netFirst;
  bool netOver = false, netFirstOn = false, netHoliday = false, netFree = false, cap = false, package = false,
       netWindows = false, timeLimitedPlan = false;
};

class TTariffChart : public QWidget {
  Q_OBJECT
 public:
  explicit TTariffChart(QWidget* parent = nullptr);

  // The titles (Tips_History 88-100) and the traffic tariff's sentence come
  // from `language`, read again before each paint (the language may change
  // while the window is open).
  void loadTexts(const core::TLanguage& language);
  std::function<TariffChartData()> source;

  // Row height and the data row's top, as painted (tests look at pixels).
  int rowHeight() const;
  // The columns' left and right edges.
  struct Column {
    int x1, x2, title;
  };
  static const std::array<Column, 16>& columns();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::array<QString, 13> titles_;  // keys 88..100
  QString fluxSentence_;            // the whole chart of a traffic tariff
  const core::TLanguage* language_ = nullptr;
  void readTexts();
};

}  // namespace tarrivo::config
