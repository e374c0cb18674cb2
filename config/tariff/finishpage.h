#pragma once
// The tariff wizard's last page: the connection and its settlement in
// words, the tariff chart of what the pages hold, and the save.

#include <QString>
#include <QWidget>

class QLabel;

namespace tarrivo::core {
class TLanguage;
}

namespace tarrivo::config {

class TTariffChart;

class TTariffFinishPage : public QWidget {
  Q_OBJECT
 public:
  TTariffFinishPage(const core::TLanguage& language, QWidget* parent);
  TTariffChart* chart() const { return PaintBox1; }
  void showConnection(const QString& line);
  void showSettlement(const QString& line);

 signals:
  void backClicked();
  void saveClicked();

 private:
  QLabel* R3DLabel1 = nullptr;
  QLabel* R3DLabel2 = nullptr;
  TTariffChart* PaintBox1 = nullptr;
};

}  // namespace tarrivo::config
