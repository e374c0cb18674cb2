#pragma once
// Small pieces shared by the tariff pages and the telephone tariff pages:
// text conversions, the masked number fields and the unit selectors.

#include <QComboBox>
#include <QString>

#include <string>

#include "core/text/pub.h"
#include "kit/maskedit.h"
#include "kit/qtext.h"

namespace tarrivo::config::fields {

// The unit selectors hold hours, minutes and seconds; the stored value is
// the index.
inline constexpr int kUnitCount = 3;

using kit::q;
using kit::s;
// A field's text as it is stored: blanks left in a mask become zeros.
inline QString norm(const QString& t) { return q(core::NormalizeNumberText(s(t))); }
inline QString norm(const kit::TMaskEdit* e) { return norm(e->Text()); }

inline kit::TMaskEdit* mask(QWidget* parent, const char* name, const char* m) {
  auto* e = new kit::TMaskEdit(QString::fromLatin1(m), parent);
  e->setObjectName(name);
  e->setMaximumWidth(110);
  return e;
}
inline QComboBox* units(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  // The names come from the language file.
  for (int i = 0; i < kUnitCount; ++i) c->addItem(QString());
  return c;
}
// Nothing chosen counts as minutes, as the loaders read it.
inline int unitIndex(const QComboBox* box) { return box->currentIndex() < 0 ? 1 : box->currentIndex(); }
inline void setUnit(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index <= 2 ? index : 1); }
inline QString unitText(const QComboBox* box) { return box->itemText(unitIndex(box)); }

}  // namespace tarrivo::config::fields
