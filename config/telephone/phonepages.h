#pragma once
// The telephone tariff pages of the configuration window (container
// "telecom"): the local call tariff and the long-distance tariffs of both
// kinds (international by country code, domestic by area code), whose code
// lists start from the shipped seed files feecnty.ini and feecity.ini.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "core/backupfile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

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
  explicit TPhoneTariffPages(TPageHost& form);

  // Both long-distance kinds, their code lists (the shipped seed where none
  // is stored) and the local tariff, from the registry.
  void LoadTelephoneTariffs();
  // What the pages show, in the backup file's form (the telephone part),
  // and what a backup file carries put into the pages.
  void GiveTelephoneTariffs(core::TBackup& into);
  void TakeTelephoneTariffs(const core::TBackup& from);
  // At window close: everything the pages hold.
  // False when the store did not take them.
  bool SaveOnClose();

  void SpeedButton24Click();  // add a code
  void SpeedButton25Click();  // take a code out
  void edtSearchChange();

 private:
  void buildLocalPage(QWidget* page);
  void buildLongDistancePage(QWidget* page);
  // A value of the backup file's form and the control that shows it.
  struct Binding {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    const char* key = "";
  };
  std::vector<Binding> bindings(const char* section) const;
  void keepShown();
  void showKind(int kind);

  TPageHost& form_;
  int shownKind_ = 0;
  core::TBackup values_;
  // What the pages held after the load or the last save.
  core::TBackup loaded_;

  // Controls, named as their object names (tests find them by that name).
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
};

}  // namespace tarrivo::config
