// The tariff wizard's finish page.
#include "config/tariff/finishpage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/pages/pagewidgets.h"
#include "config/tariff/tariffchart.h"

namespace tarrivo::config {

// Builds one column: the connection line, the settlement line, the chart, then a stretch that
// pushes the button row to the bottom, where a leading stretch keeps the back and save buttons to
// the right.
TTariffFinishPage::TTariffFinishPage(const core::TLanguage& language, QWidget* parent) : QWidget(parent) {
  setObjectName("tariffFinishPage");
  auto* col = new QVBoxLayout(this);
  R3DLabel1 = new QLabel(this);
  R3DLabel1->setObjectName("R3DLabel1");
  R3DLabel2 = new QLabel(this);
  R3DLabel2->setObjectName("R3DLabel2");
  col->addWidget(R3DLabel1);
  col->addWidget(R3DLabel2);
  PaintBox1 = new TTariffChart(this);
  PaintBox1->setObjectName("PaintBox1");
  // The chart gets its texts once, here; the page keeps no reference to the language.
  PaintBox1->loadTexts(language);
  col->addWidget(PaintBox1);
  col->addStretch();
  auto* h = new QHBoxLayout;
  h->addStretch();
  auto* back = widgets::button(this, "btnFinishBack");
  // Both buttons only re-emit as the page's own signals, so going back and saving happen wherever
  // those signals are connected.
  connect(back, &QPushButton::clicked, this, &TTariffFinishPage::backClicked);
  h->addWidget(back);
  auto* save = widgets::button(this, "btnSaveTariff");
  connect(save, &QPushButton::clicked, this, &TTariffFinishPage::saveClicked);
  h->addWidget(save);
  col->addLayout(h);
}

// Each call replaces the text shown.
void TTariffFinishPage::showConnection(const QString& line) { R3DLabel1->setText(line); }
void TTariffFinishPage::showSettlement(const QString& line) { R3DLabel2->setText(line); }

}  // namespace tarrivo::config
