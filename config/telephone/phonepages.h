#pragma once
// The telephone tariff pages of the configuration window (container
// "telecom"): the local call tariff and the long-distance tariffs of both
// kinds (international by country code, domestic by area code), whose code
// lists start from the shipped seed files feecnty.ini and feecity.ini.
// A page each; TPhoneTariffPages keeps what they hold as stored values.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/formats/backupfile.h"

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

// A value of the backup file's form (its key in the page's section) and the
// control that shows it.
struct PhoneBinding {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
  const char* key = "";
};

// The local call tariff (section "local").
class TLocalCallPage : public QWidget {
  Q_OBJECT
 public:
  explicit TLocalCallPage(QWidget* parent);
  std::vector<PhoneBinding> bindings() const;

 private:
  // Controls, named as their object names (tests find them by that name).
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
};

// The long-distance tariff of one kind at a time (international by country
// code, domestic by area code): its standard and its code list.
class TLongDistancePage : public QWidget {
  Q_OBJECT
 public:
  explicit TLongDistancePage(QWidget* parent);
  // The kind shown: 0 international, 1 domestic.
  int kind() const;
  std::vector<PhoneBinding> bindings() const;
  std::vector<core::FbkRow> codeRows() const;
  void setCodeRows(const std::vector<core::FbkRow>& rows);

  void SpeedButton24Click();  // add a code
  void SpeedButton25Click();  // take a code out
  void edtSearchChange();

 signals:
  // Another kind was chosen; the page still shows the one before.
  void kindChosen(int kind);

 private:
  // Controls, named as their object names (tests find them by that name).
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

// Both pages as the telephone part of the stored values: the kind not on
// screen waits in the values until the window closes.
class TPhoneTariffPages : public QObject {
  Q_OBJECT
 public:
  TPhoneTariffPages(TLocalCallPage& local, TLongDistancePage& longDistance, QObject* parent);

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

 private:
  void keepShown();
  void showKind(int kind);

  TLocalCallPage& local_;
  TLongDistancePage& longDistance_;
  int shownKind_ = 0;
  core::TBackup values_;
  // What the pages held after the load or the last save.
  core::TBackup loaded_;
};

}  // namespace tarrivo::config
