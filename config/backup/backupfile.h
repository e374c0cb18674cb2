#pragma once
// The configuration backup file of the window: "导出配置" writes what the
// system options, the dialing schedule, the telephone tariff and the mail
// pages show into a ".fbk" file, "导入配置" reads one back into those pages
// (the registry is written when the window closes, as after any edit).

#include <QObject>
#include <QString>

#include <optional>

#include "core/formats/backupfile.h"

namespace tarrivo::config {

class TMailPages;
class TPageHost;
class TPhoneTariffPages;
class TSchedulePages;
class TSystemPages;

// The pages the backup file is taken from and put into.
struct BackupPages {
  TSystemPages& system;
  TSchedulePages& schedule;
  TPhoneTariffPages& telephone;
  TMailPages& mail;
};

class TBackupFile : public QObject {
  Q_OBJECT
 public:
  TBackupFile(TPageHost& host, BackupPages pages, QObject* parent);

  // Nothing, with the name of the control in `error`, when a number field
  // holds no number.
  std::optional<core::TBackup> BackupFromControls(QString* error = nullptr);
  void BackupToControls(const core::TBackup& backup);
  // False, with a notice, when the file cannot be written or is refused.
  bool ExportBackupFile(const QString& path);
  bool ImportBackupFile(const QString& path);
  // The file chosen in a dialog (in the program's "setting" folder), then
  // written or read.
  void ExportChosenFile();
  void ImportChosenFile();

 private:
  TPageHost& host_;
  BackupPages pages_;
};

}  // namespace tarrivo::config
