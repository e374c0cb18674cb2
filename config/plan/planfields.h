#pragma once
// What the plan pages share: the switches and fields bound to the values of
// the `plan` key (loaded from and stored into the plan record), and the way
// back from a plan page to the plan menu.

#include <QString>

#include <utility>
#include <vector>

#include "core/accounts/planstore.h"

class QCheckBox;
class QLineEdit;
class QWidget;

namespace tarrivo::config {

class TPageHost;

// A switch of the `plan` key and its control.
struct PlanSwitch {
  const core::settings::BooleanSetting* value;
  const char* control;
};
// A text of the `plan` key, its control and mask (none: a trimmed text).
struct PlanField {
  const core::settings::Setting* value;
  const char* control;
  const char* mask;
};

// The controls of one page that edit values of the `plan` key.
class TPlanFields {
 public:
  QCheckBox* addSwitch(QWidget* page, const PlanSwitch& sw);
  QLineEdit* addField(QWidget* page, const PlanField& field);
  void load(const core::TPlanRecord& r) const;
  void store(core::TPlanRecord& r) const;

 private:
  std::vector<std::pair<const core::settings::BooleanSetting*, QCheckBox*>> switches_;
  std::vector<std::pair<const core::settings::Setting*, QLineEdit*>> texts_;
};

// A button named `name` at the bottom right of `page` that shows the plan
// menu again.
void addPlanBackButton(TPageHost& host, QWidget* page, const QString& name);

}  // namespace tarrivo::config
