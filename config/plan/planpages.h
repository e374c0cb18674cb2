#pragma once
// The plan pages of the configuration window (container "network" page "4"
// and the account properties on page "1"): per account, the limits and what
// to do beyond them, idle hang-up, keep-alive and redial, the periodic
// reminder, the weekdays and daily windows in which dialing is allowed, the
// sounds, whether the account may dial and the further users of its
// phone-book entry. Everything is written by the plan menu's save button for
// the connection chosen on the menu.

#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "core/accounts/planstore.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;

namespace tarrivo::core {
class TLanguage;
}
namespace tarrivo::kit {
class TMaskEdit;
}

namespace tarrivo::config {

class TPageHost;

// The sound page (plan page "2"): nine switches and files, a chooser per
// file and a preview.
class TSoundPage : public QWidget {
  Q_OBJECT
 public:
  TSoundPage(TPageHost& frame, QWidget* parent);
  void load(const std::array<core::PlanSoundChoice, core::kPlanSoundCount>& sounds);
  std::array<core::PlanSoundChoice, core::kPlanSoundCount> choices() const;
  // The file the preview button plays.
  const QString& previewFile() const { return preview_; }
  void setPreviewFile(const QString& file);
  // Plays the preview file; a missing file gives the notice instead.
  void SpeedButton29Click();
  // The sound player (tests record instead of playing).
  std::function<void(const QString& file)> play;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(int index);

  TPageHost& frame_;
  std::array<QCheckBox*, core::kPlanSoundCount> switches_{};
  std::array<QLineEdit*, core::kPlanSoundCount> files_{};
  QLabel* Label91 = nullptr;
  QString preview_;
};

class TPlanPages : public QObject {
  Q_OBJECT
 public:
  // Builds the pages into the frame's plan notebook (nbk_isp_step4) and the
  // account properties notebook (nbk_isp_step1).
  explicit TPlanPages(TPageHost& frame);

  // Fills every page for the connection shown in cbxUser0.
  void LoadPlanPages();
  // Shows the page of the item chosen on the plan menu.
  void ShowChosenPage();
  // Writes every page for `connection`.
  void SavePlanPages(const QString& connection);
  // The account key of a connection (its account name).
  std::string accountKeyOf(const QString& connection) const;
  // The connection the pages show (cbxUser0), and its user and password
  // shown again (after its dial-up entry was edited).
  QString connectionName() const;
  void ShowCredentials();

  TSoundPage* soundPage() const { return sounds_; }

 private:
  void buildMenu(QWidget* page);
  void buildLimits(QWidget* page);
  void buildIdle(QWidget* page);
  void buildWindows(QWidget* page);
  void buildAccountProperties();
  QAbstractButton* backButton(QWidget* page, const QString& name);
  void chkidlesseClick();
  void chkReConnectClick();
  void updateEnabling();
  void meMentionChange();
  void addTimeWindow();
  void removeTimeWindow();
  void addDialUser();
  void removeDialUser();
  // What the pages hold, in the store's form.
  core::TPlanRecord recordFromControls() const;

  TPageHost& frame_;
  // What the pages held after the account `shownAccount_` was loaded or
  // saved: a save writes only what differs from it.
  core::TPlanRecord shown_;
  std::string shownAccount_;
  QComboBox* cbxUser0 = nullptr;
  TSoundPage* sounds_ = nullptr;
  // Controls by the name of the value they edit.
  std::vector<std::pair<const core::settings::BooleanSetting*, QCheckBox*>> switches_;
  std::vector<std::pair<const core::settings::Setting*, QLineEdit*>> texts_;
  QCheckBox* chkidlesse = nullptr;
  QCheckBox* chkReConnect = nullptr;
  QCheckBox* chkRedial = nullptr;
  QCheckBox* chkMention = nullptr;
  kit::TMaskEdit* meMention = nullptr;
  std::vector<QWidget*> idleFields_;
  std::vector<QWidget*> keepAliveFields_;
  std::vector<QWidget*> redialFields_;
  QListWidget* chlNetday = nullptr;
  QTreeWidget* lvTimeLimited = nullptr;
  kit::TMaskEdit* edtTime0 = nullptr;
  kit::TMaskEdit* edtTime1 = nullptr;
  QLineEdit* edtUserShow = nullptr;
  QLineEdit* edtPasswordShow = nullptr;
  QTreeWidget* lvDialAccount = nullptr;
  QLineEdit* edtMultiUser = nullptr;
  QLineEdit* edtMultiPassword = nullptr;
};

}  // namespace tarrivo::config
