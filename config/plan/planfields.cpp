// The plan values of the pages' switches and fields, and the way back to the
// plan menu.
#include "config/plan/planfields.h"

#include <QBoxLayout>

#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "core/text/pub.h"
#include "kit/notebook.h"

namespace tarrivo::config {

namespace {

using namespace widgets;
namespace settings = core::settings;
namespace p = core::settings::plan;

// A field's text as stored: number fields normalised, others trimmed.
std::string storedText(const QLineEdit* e) {
  if (const auto* m = qobject_cast<const kit::TMaskEdit*>(e)) return core::NormalizeNumberText(s(m->Text()));
  return core::Trim(s(e->text()));
}

// The member of the plan record that a value of the `plan` key is kept in.
template <typename T>
T core::TPlanRecord::*memberOf(const settings::Setting& value) {
  for (const auto& f : core::PlanFields())
    if (f.setting == &value) return std::get<T core::TPlanRecord::*>(f.member);
  return nullptr;
}

}  // namespace

QCheckBox* TPlanFields::addSwitch(QWidget* page, const PlanSwitch& sw) {
  auto* box = checkBox(page, sw.control);
  switches_.emplace_back(sw.value, box);
  return box;
}

QLineEdit* TPlanFields::addField(QWidget* page, const PlanField& field) {
  auto* e =
      field.mask ? static_cast<QLineEdit*>(maskEdit(page, field.control, field.mask)) : lineEdit(page, field.control);
  texts_.emplace_back(field.value, e);
  return e;
}

void TPlanFields::load(const core::TPlanRecord& r) const {
  for (const auto& [value, box] : switches_) box->setChecked(r.*memberOf<bool>(*value));
  for (const auto& [value, edit] : texts_) {
    std::string text = r.*memberOf<std::string>(*value);
    if (value == &p::SiteOnLine) text = core::Trim(text);
    // An amount shows its decimal places.
    const auto* mask = qobject_cast<kit::TMaskEdit*>(edit);
    if (mask != nullptr && mask->EditMask().contains('.') && text.find('.') == std::string::npos) text += ".00";
    edit->setText(q(text));
  }
}

void TPlanFields::store(core::TPlanRecord& r) const {
  for (const auto& [value, box] : switches_) r.*memberOf<bool>(*value) = box->isChecked();
  for (const auto& [value, edit] : texts_) r.*memberOf<std::string>(*value) = storedText(edit);
}

void addPlanBackButton(TPageHost& host, QWidget* page, const QString& name) {
  auto* b = button(page, name);
  QObject::connect(b, &QPushButton::clicked, page, [&host] {
    host.showNetworkStep(4);
    host.container("nbk_isp_step4")->setActivePage("menu");
  });
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(b);
  qobject_cast<QBoxLayout*>(page->layout())->addLayout(row);
}

}  // namespace tarrivo::config
