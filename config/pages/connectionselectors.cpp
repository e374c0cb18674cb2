// The pages' connection selectors, filled from the account list.
#include "config/pages/connectionselectors.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include "config/pages/pagehost.h"
#include "config/pages/toolboxtexts.h"
#include "kit/msg.h"
#include "kit/qtext.h"

namespace tarrivo::config {

// Each call empties and refills all five boxes, so earlier choices are lost; the index counts
// within the names list, and a null or unknown `chosen` falls back to 0.
void FillConnectionSelectors(TPageHost& host, const QString& chosen) {
  const auto& accounts = host.accounts();
  QStringList names;
  for (const auto& n : accounts.connectionNames) names << kit::q(n);
  int preselect = chosen.isNull() ? 0 : static_cast<int>(names.indexOf(chosen));
  if (preselect < 0) preselect = 0;
  QWidget* window = host.hostWindow();
  QComboBox* boxes[] = {window->findChild<QComboBox*>("cbUser"), window->findChild<QComboBox*>("cbxUser0"),
                        window->findChild<QComboBox*>("cbxdefa"), window->findChild<QComboBox*>("cbxAutoDial"),
                        window->findChild<QComboBox*>("cbxDialAccount")};
  for (QComboBox* box : boxes) {
    box->clear();
    box->addItems(names);
  }
  // Stored as the Chinese text whatever the language; shown translated.
  QComboBox* cbxDialAccount = boxes[4];
  cbxDialAccount->addItem(host.Word(toolboxwords::AllConnections), QString::fromUtf8(toolboxwords::AllConnections.def));
  if (names.isEmpty()) {
    kit::ShowMessagePopup(host.Tip(10));
    preselect = 0;
  }
  // With no connections, four boxes are empty and get -1, while cbxDialAccount still holds the
  // all-connections entry and gets index 0; with names, `preselect` is a connection in every box,
  // because the extra entry comes last.
  for (QComboBox* box : boxes) box->setCurrentIndex(box->count() > 0 ? preselect : -1);
}

}  // namespace tarrivo::config
