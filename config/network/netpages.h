#pragma once
// The network optimisation pages of the configuration window (container
// `nbk_NetOpti`): the boxes of page "auto", and the two check lists of the
// pages "manu" and "startup" that carry the items' state between loading,
// the boxes and the apply button. Applying writes only into the emulated
// registry and the stand-in system drive.

#include <QString>
#include <QWidget>

#include <functional>

#include "core/formats/netoptimise.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarrivo::core {
class TLanguage;
}

namespace tarrivo::kit {
class TNotebook;
}

namespace tarrivo::config {

using PageNotify = std::function<void(const QString& text, const QString& caption)>;

class TNetOptimisePage : public QWidget {
  Q_OBJECT
 public:
  // Its pages in the notebook `nbk_NetOpti`: the automatic tuning, the
  // network list and the start-up list. Its messages come from `language`,
  // which outlives the page; the window puts the texts of its controls.
  TNetOptimisePage(const core::TLanguage& language, PageNotify notify, QWidget* parent = nullptr);

  // Both lists, the log-on and the speed from the stored values.
  void LoadNetOptimisation();
  // What the controls hold.
  core::TNetOptions options() const;

  QListWidget* netList() const { return clstNetOptimize; }
  QListWidget* startupList() const { return clstStartup; }

 public slots:
  void btnNetOptimizeClick();

 private:
  void buildAutoPage(QWidget* page);
  void kindClick();
  void chkOptimizeSpeedClick();
  void chkOptimizeInternetClick();
  void chkOptimizeClick();
  void setNetItem(int item, bool on);
  void setStartupItem(int item, bool on);
  void fillSpeeds(const QStringList& speeds, const QString& chosen);

  const core::TLanguage& language_;
  PageNotify notify_;
  bool passwordEdited_ = false;
  QRadioButton* rbtnADSL = nullptr;
  QRadioButton* rbtnCM = nullptr;
  QRadioButton* rbtnMODEM = nullptr;
  QComboBox* cbxMODEMspeed = nullptr;
  QCheckBox* chkOptimizeSpeed = nullptr;
  QCheckBox* chkOptimizeInternet = nullptr;
  QCheckBox* chkOptimize = nullptr;
  QCheckBox* chkAutoLogin = nullptr;
  QLineEdit* edtDefaultDomainName = nullptr;
  QLineEdit* edtDefaultUserName = nullptr;
  QLineEdit* edtDefaultPassword = nullptr;
  QPushButton* btnNetOptimize = nullptr;
  QListWidget* clstNetOptimize = nullptr;
  QListWidget* clstStartup = nullptr;
};

}  // namespace tarrivo::config
