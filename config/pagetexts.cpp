/*
 * Picks each built-in page text, Chinese or English, by the ANSI code page and puts it on the
 * control of that object name below a root widget. The root itself can be named too. The widget's
 * type decides whether the text sets a column header, a button or label text, a group box title or
 * a window title.
 */
#include "config/pagetexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>

#include "platform/codepage.h"

namespace tarrivo::config {

bool ChineseTexts() { return platform::GetACP() == 936; }

QString PageTextOf(const char* chinese, const char* english) {
  return QString::fromUtf8(ChineseTexts() ? chinese : english);
}

void ApplyPageTexts(QWidget* root, std::span<const PageText> texts) {
  for (const PageText& t : texts) {
    const QString text = PageTextOf(t.chinese, t.english);
    QString name = QString::fromLatin1(t.control);
    int column = -1;
    // A name like "list[2]" is split: open is 4, the column is mid(5, 7 - 4 - 2 = 1), which gives
    // "2", and the name becomes "list".
    if (name.endsWith(']')) {
      const auto open = name.indexOf('[');
      column = name.mid(open + 1, name.size() - open - 2).toInt();
      name = name.left(open);
    }
    QWidget* w = root->objectName() == name ? root : root->findChild<QWidget*>(name);
    // Texts for controls that are not built under this root are skipped.
    if (w == nullptr) continue;
    // A column only sets a header on a tree. On any other widget, or on a tree without a column,
    // the text falls through to the button, label, group box and window title cases.
    if (auto* tree = qobject_cast<QTreeWidget*>(w); tree != nullptr && column >= 0) {
      tree->headerItem()->setText(column, text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setTitle(text);
    } else {
      w->setWindowTitle(text);
    }
  }
}

}  // namespace tarrivo::config
