#pragma once
// Small builders for the controls of the configuration pages: each control
// is created with the object name the language texts and the tests find it by.

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "kit/maskedit.h"
#include "kit/qtext.h"

namespace tarrivo::config::widgets {

using kit::q;
using kit::s;

template <typename W>
W* named(W* w, const QString& name) {
  w->setObjectName(name);
  return w;
}
inline QCheckBox* checkBox(QWidget* parent, const QString& name) { return named(new QCheckBox(parent), name); }
inline QLabel* label(QWidget* parent, const QString& name) { return named(new QLabel(parent), name); }
inline QPushButton* button(QWidget* parent, const QString& name) { return named(new QPushButton(parent), name); }
inline QRadioButton* radio(QWidget* parent, const QString& name) { return named(new QRadioButton(parent), name); }
// Breaks a button's caption into lines no wider than `width` pixels: at the
// last blank where the line has one, else between two characters (Chinese).
inline void wrapCaption(QAbstractButton* b, int width) {
  const QFontMetrics fm(b->font());
  QStringList lines;
  QString line;
  for (const QChar c : b->text()) {
    if (c == QLatin1Char('\n')) {
      lines << line;
      line.clear();
      continue;
    }
    line += c;
    if (fm.horizontalAdvance(line) <= width) continue;
    const int blank = line.lastIndexOf(QLatin1Char(' '));
    const int cut = blank > 0 ? blank : line.size() - 1;
    lines << line.left(cut);
    line = line.mid(blank > 0 ? cut + 1 : cut);
  }
  lines << line;
  b->setText(lines.join(QLatin1Char('\n')));
}
// The label in front of a field is named "lbl" + the field's name.
inline QLabel* fieldLabel(QWidget* parent, const QWidget* field) { return label(parent, "lbl" + field->objectName()); }
inline QLineEdit* lineEdit(QWidget* parent, const QString& name) { return named(new QLineEdit(parent), name); }
inline kit::TMaskEdit* maskEdit(QWidget* parent, const QString& name, const char* mask) {
  auto* e = named(new kit::TMaskEdit(QString::fromLatin1(mask), parent), name);
  e->setMaximumWidth(110);
  return e;
}
// A read-only list with whole-row selection and `columns` columns.
inline QTreeWidget* listView(QWidget* parent, const QString& name, int columns) {
  auto* l = named(new QTreeWidget(parent), name);
  l->setColumnCount(columns);
  l->setHeaderLabels(QStringList(columns, QString()));
  l->setRootIsDecorated(false);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return l;
}
// A row of buttons named `names`, left-aligned, added to `into` (inserted
// at `at` when given).
inline std::vector<QPushButton*> buttonRow(QWidget* parent, QBoxLayout* into, const QStringList& names, int at = -1) {
  auto* row = new QHBoxLayout;
  std::vector<QPushButton*> buttons;
  for (const QString& n : names) {
    buttons.push_back(button(parent, n));
    row->addWidget(buttons.back());
  }
  row->addStretch();
  into->insertLayout(at, row);
  return buttons;
}

// The selected row, else the first one, else null.
inline QTreeWidgetItem* selectedOrFirst(QTreeWidget* list) {
  QTreeWidgetItem* it = list->currentItem();
  if (it == nullptr || !it->isSelected()) it = list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
  return it;
}

}  // namespace tarrivo::config::widgets
