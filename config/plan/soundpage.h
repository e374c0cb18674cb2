#pragma once
// The sound page of the plan pages (plan page "2"): nine switches and files,
// a chooser per file and a preview.

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

#include "core/accounts/planstore.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarrivo::config {

class TPageHost;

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

}  // namespace tarrivo::config
