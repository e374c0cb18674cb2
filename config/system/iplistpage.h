#pragma once
// The IP address list page of the configuration window (system page "3",
// last tab): address ranges and where they are. Loaded when the window is
// created, saved when it closes.

#include <QString>
#include <QWidget>

#include <vector>

#include "core/formats/ipuserfile.h"

class QLineEdit;
class QTreeWidget;

namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

class TIPListPage : public QWidget {
  Q_OBJECT
 public:
  TIPListPage(TPageHost& host, QWidget* parent);

  void LoadIPList();
  bool SaveIPList();
  std::vector<core::TIpRange> ipRows() const;
  // Adds the rows of a ".dat" file; false, with a notice and the list
  // unchanged, when the file is damaged.
  bool ImportIPFile(const QString& path);
  bool ExportIPFile(const QString& path);

 private:
  void addIPRow(const core::TIpRange& row);
  void IPAddClick();
  void IPRemoveClick();
  void IPDeleteCheckedClick();
  void IPImportClick();
  void IPExportClick();

  TPageHost& host_;
  // A damaged list file is not replaced by the empty list it loaded as,
  // unless the user changed the list.
  bool ipListDamaged_ = false;
  bool ipListEdited_ = false;
  QTreeWidget* lvIP = nullptr;
  kit::TMaskEdit* meIPstart = nullptr;
  kit::TMaskEdit* meIPstop = nullptr;
  QLineEdit* edtArea = nullptr;
  QLineEdit* edtPlace = nullptr;
};

}  // namespace tarrivo::config
