#pragma once
// The telephone tariff pages of the configuration window (container
// "telecom"): the local call tariff and the long-distance tariffs of both
// kinds (international by country code, domestic by area code), whose code
// lists start from the shipped seed files feecnty.ini and feecity.ini.

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TFrmSetting;

// One line of a seed file: code "=" name "[" price "]".
struct CallCodeRow {
  QString code, name, price;
  bool operator==(const CallCodeRow&) const = default;
};
// The rows of a seed file (lines empty after trimming are skipped); a missing
// file gives none. The file is read as UTF-8 when it is valid UTF-8, else in
// the ANSI code page.
std::vector<CallCodeRow> ReadCallCodeSeed(const QString& path);
CallCodeRow ParseCallCodeLine(const QString& line);

class TPhoneTariffPages : public QObject {
  Q_OBJECT
 public:
  explicit TPhoneTariffPages(TFrmSetting& form);

  void LoadLocalCallTariff();
  void SaveLocalCallTariff();
  void LoadCountryTariffs() { loadKind(0); }
  void SaveCountryTariffs() { saveKind(0); }
  void LoadDomesticTariffs() { loadKind(1); }
  void SaveDomesticTariffs() { saveKind(1); }
  // At window close: the kind on screen and the local tariff.
  void SaveOnClose();

  // Local tariff.
  kit::TMaskEdit* edPcounter = nullptr;
  QComboBox* cblphour = nullptr;
  kit::TMaskEdit* mePphone = nullptr;
  QCheckBox* chkFirstCall = nullptr;
  kit::TMaskEdit* meFirstCall = nullptr;
  kit::TMaskEdit* mePpt1 = nullptr;
  kit::TMaskEdit* mePpt2 = nullptr;
  kit::TMaskEdit* mePprt0 = nullptr;
  kit::TMaskEdit* mePprt1 = nullptr;
  kit::TMaskEdit* mePprate = nullptr;
  QCheckBox* chklocal = nullptr;
  kit::TMaskEdit* mepday = nullptr;
  QCheckBox* chkbphone = nullptr;
  // Long distance.
  QComboBox* cbxPhone = nullptr;
  QTreeWidget* lvCountry = nullptr;
  QLineEdit* edtCncode = nullptr;
  QLineEdit* edtCnName = nullptr;
  kit::TMaskEdit* edFee = nullptr;
  QLineEdit* edtSearch = nullptr;
  kit::TMaskEdit* pWhile = nullptr;
  QComboBox* cbdphour = nullptr;
  kit::TMaskEdit* edTb1 = nullptr;
  kit::TMaskEdit* edTe1 = nullptr;
  kit::TMaskEdit* edAgio1 = nullptr;
  kit::TMaskEdit* edTb2 = nullptr;
  kit::TMaskEdit* edTe2 = nullptr;
  kit::TMaskEdit* edAgio2 = nullptr;
  QCheckBox* chkHoliday = nullptr;

  void SpeedButton24Click();  // add a code
  void SpeedButton25Click();  // take a code out
  void edtSearchChange();

 private:
  void buildLocalPage(QWidget* page);
  void buildLongDistancePage(QWidget* page);
  void loadKind(int kind);
  void saveKind(int kind);

  TFrmSetting& form_;
  int shownKind_ = 0;
};

}  // namespace tarrivo::config
