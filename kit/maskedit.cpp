/*
 * Gives a QLineEdit a digits-only edit mask. MaskLayout parses a mask into places, each either a
 * digit place or a literal; the digit places between runs of literals form groups. It converts
 * between three forms: content (digits and spaces in place, literals kept), the shown text (empty
 * places drawn as the blank character) and the stored text (with or without literals). TMaskEdit
 * keeps content_ as its state and applies typing, deletion, the clipboard and its own context menu
 * to it, then renders through the base class. Text reaching the base class any other way is read
 * back through the textChanged handler. Right-aligned masks push digits to their group's right
 * edge on Enter, on focus loss or when a separator is typed.
 */
#include "kit/maskedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "core/text/language.h"
#include "platform/codepage.h"

namespace tarrivo::kit {

namespace {

// Full-width digits and separators, as a Chinese input method in full-width
// mode types them, count as their ASCII forms.
QChar asciiForm(QChar c) {
  // Full-width forms lie 0xFEE0 above ASCII: U+FF11 minus 0xFEE0 is 0x31, which is '1'. U+3000 is
  // the ideographic space.
  const char16_t u = c.unicode();
  if (u >= 0xFF01 && u <= 0xFF5E) return QChar(static_cast<char16_t>(u - 0xFEE0));
  if (u == 0x3000) return QLatin1Char(' ');
  return c;
}

QString asciiForm(const QString& text) {
  QString out = text;
  for (QChar& c : out) c = asciiForm(c);
  return out;
}

// ASCII only, since QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// ---------------------------------------------------------------- MaskLayout
MaskLayout::MaskLayout(const QString& mask) : mask_(mask) {
  // i lives outside the loop because parsing stops at ';' and the options are read from there.
  int i = 0;
  const int n = static_cast<int>(mask.size());
  Group group;
  QString separator;
  // A null literal marks a digit place. The first digit place after a run of literals closes the
  // current group and records the run as its separator, so separators_[g] lies between groups_[g]
  // and groups_[g+1].
  auto addPlace = [&](QChar literal) {
    const int pos = static_cast<int>(places_.size());
    places_.push_back(literal);
    if (literal.isNull()) {
      if (!separator.isEmpty()) {
        separators_.push_back(separator);
        separator.clear();
        groups_.push_back(group);
        group = Group();
      }
      group.places.push_back(pos);
    } else {
      separator += literal;
    }
  };
  for (; i < n; ++i) {
    const QChar c = mask[i];
    if (c == QLatin1Char(';')) break;
    // A backslash makes the next character a literal, even a digit code. A lone trailing backslash
    // falls through and becomes a literal itself.
    if (c == QLatin1Char('\\') && i + 1 < n) {
      addPlace(mask[++i]);
    } else if (c == QLatin1Char('!')) {
      // '!' anywhere in the mask turns on right alignment and takes no place.
      right_ = true;
    } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
      // Case directives: digits have no case.
    } else if (c == QLatin1Char('9') || c == QLatin1Char('0') || c == QLatin1Char('#')) {
      // '9', '0' and '#' all become one digit place; required and optional digits are not told
      // apart.
      addPlace(QChar());
    } else {
      // Every other character, letter codes included, becomes a literal.
      addPlace(c);
    }
  }
  // Trailing literals close the last digit group as a separator, so an empty group follows them.
  if (!separator.isEmpty()) {
    separators_.push_back(separator);
    groups_.push_back(group);
    group = Group();
  }
  // groups_ always holds one more entry than separators_; place relies on this.
  groups_.push_back(group);

  // ";save;blank"
  if (i < n) {
    const QStringList fields = mask.mid(i + 1).split(QLatin1Char(';'));
    // A first field of "0" drops the literals from Text(), and any other value keeps them. The
    // first character of the second field becomes the blank shown in empty places.
    if (!fields.isEmpty()) saveSeparators_ = fields[0] != QLatin1String("0");
    if (fields.size() > 1 && !fields[1].isEmpty()) blank_ = fields[1][0];
  }

  // A decimal mask has exactly one "." separator with digits on both sides. Its fraction group
  // stays left-aligned even when the mask is right-aligned, so "!999.99" fills whole digits from
  // the right and the fraction from the left.
  decimal_ = separators_.size() == 1 && separators_[0] == QLatin1String(".") && !groups_[0].places.isEmpty() &&
             !groups_[1].places.isEmpty();
  for (int g = 0; g < groups_.size(); ++g) groups_[g].fromLeft = !right_ || (decimal_ && g == 1);
}

// Positions out of range count as non-digit places, which stops the caret loops at both ends.
bool MaskLayout::isDigitPlace(int pos) const { return pos >= 0 && pos < places_.size() && places_[pos].isNull(); }

// Digit places start as spaces and literals as themselves: this is the content of an empty field.
QString MaskLayout::emptyContent() const {
  QString out;
  out.reserve(places_.size());
  for (QChar p : places_) out += p.isNull() ? QLatin1Char(' ') : p;
  return out;
}

// Keeps only the digits and spaces of part and trims the outer spaces. A left group keeps the
// first n digits and a right group the last n. The group is then cleared, and the digits are
// written from its first place, or so that they end at its last. Example: "12" into a right group
// of three places gives " 12".
void MaskLayout::fill(const QString& part, const Group& g, QString& content) const {
  QString digits;
  for (QChar c : part) {
    // The blank character of a shown text stands for an empty place, unless
    // it is a digit itself (then it cannot be told from a typed one).
    if (c == blank_ && !isAsciiDigit(blank_)) c = QLatin1Char(' ');
    if (isAsciiDigit(c) || c == QLatin1Char(' ')) digits += c;
  }
  digits = digits.trimmed();
  const int n = static_cast<int>(g.places.size());
  if (digits.size() > n) digits = g.fromLeft ? digits.left(n) : digits.right(n);
  for (int p : g.places) content[p] = QLatin1Char(' ');
  const int offset = g.fromLeft ? 0 : n - static_cast<int>(digits.size());
  for (int k = 0; k < digits.size(); ++k) content[g.places[offset + k]] = digits[k];
}

// Text with no separator goes wholly into the whole part of a decimal mask; any other mask spreads
// it over all digit places as one group. Otherwise the separators split the text in order: in
// "!999.99", "12.5" gives " 12.5 ". A separator that is not found gives the rest of the text to
// its group, and the later groups stay empty.
QString MaskLayout::place(const QString& input) const {
  if (isEmpty()) return input;
  const QString text = asciiForm(input);
  QString content = emptyContent();
  bool anySeparator = false;
  for (const QString& s : separators_) anySeparator = anySeparator || text.contains(s);
  // A single-group mask takes the split path below, which fills its one group with the whole text.
  if (!anySeparator && groups_.size() > 1) {
    if (decimal_) {
      fill(text, groups_[0], content);
    } else {
      Group all;
      all.fromLeft = !right_;
      for (const Group& g : groups_) all.places += g.places;
      fill(text, all, content);
    }
    return content;
  }
  int pos = 0;
  for (int g = 0; g < groups_.size(); ++g) {
    QString part;
    if (g < separators_.size()) {
      // Each search starts after the previous separator, so repeated separators such as the two
      // '/' of a date are matched left to right.
      const int at = static_cast<int>(text.indexOf(separators_[g], pos));
      if (at < 0) {
        part = text.mid(pos);
        pos = static_cast<int>(text.size());
      } else {
        part = text.mid(pos, at - pos);
        pos = at + static_cast<int>(separators_[g].size());
      }
    } else {
      part = text.mid(pos);
    }
    fill(part, groups_[g], content);
  }
  return content;
}

// Placing the content again trims each group and pushes it right: in "!999.99", "1  .5 " becomes "
// 1.5 ".
QString MaskLayout::align(const QString& content) const {
  if (!right_ || isEmpty()) return content;
  return place(content);
}

// Without saved literals only the digit places remain, spaces included: "  1.5 " gives "  15 ".
QString MaskLayout::text(const QString& content) const {
  if (isEmpty() || saveSeparators_) return content;
  QString out;
  for (int p = 0; p < content.size() && p < places_.size(); ++p)
    if (places_[p].isNull()) out += content[p];
  return out;
}

// Only the shown text uses the blank character; content always keeps spaces.
QString MaskLayout::display(const QString& content) const {
  if (isEmpty()) return content;
  QString out = content;
  for (int p = 0; p < out.size() && p < places_.size(); ++p)
    if (places_[p].isNull() && out[p] == QLatin1Char(' ')) out[p] = blank_;
  return out;
}

// ---------------------------------------------------------------- TMaskEdit
TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {
  setDragEnabled(false);
  setAcceptDrops(false);
  // Whatever reaches the text past the key handling (the base class's own
  // setText, a middle-button paste) is placed through the mask.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& shown) {
    // rendering_ skips the textChanged that render itself causes, which would otherwise re-enter
    // here.
    if (!rendering_ && !mask_.isEmpty()) takeOutsideText(shown);
  });
}

TMaskEdit::TMaskEdit(const QString& mask, QWidget* parent) : TMaskEdit(parent) { setEditMask(mask); }

void TMaskEdit::setEditMask(const QString& mask) {
  // A new mask clears the content and puts the caret at 0.
  mask_ = MaskLayout(mask);
  // Digits only: an input method would compose text past the mask.
  setAttribute(Qt::WA_InputMethodEnabled, mask_.isEmpty());
  content_ = mask_.emptyContent();
  render(0);
}

// Builds the stored form from content_, whereas the base class's text() returns the shown form
// with blanks.
QString TMaskEdit::Text() const { return mask_.isEmpty() ? QLineEdit::text() : mask_.text(content_); }

// QLineEdit::setText is not virtual, so this hides it rather than overriding it. A call made
// through a QLineEdit pointer reaches the textChanged handler instead.
void TMaskEdit::setText(const QString& text) {
  if (mask_.isEmpty()) {
    QLineEdit::setText(text);
    return;
  }
  content_ = mask_.place(text);
  render(0);
}

// Renders only when alignment changed something, and keeps the caret where it was.
void TMaskEdit::alignNumbers() {
  if (mask_.isEmpty()) return;
  const QString aligned = mask_.align(content_);
  if (aligned == content_) return;
  content_ = aligned;
  render(cursorPosition());
}

// Every content change goes through here. The caret is set after the text because setText moves it
// to the end.
void TMaskEdit::render(int cursor) {
  rendering_ = true;
  QLineEdit::setText(mask_.display(content_));
  setCursorPosition(cursor);
  rendering_ = false;
}

// A shown text as long as the mask is read place by place, keeping only the digits in digit
// places, so an altered literal or blank is dropped. A text of any other length is placed as new
// input. The caret stays, capped at the mask's length.
void TMaskEdit::takeOutsideText(const QString& shown) {
  const int cursor = cursorPosition();
  if (shown.size() == mask_.length()) {
    // Same shape: read place by place.
    QString content = mask_.emptyContent();
    for (int p = 0; p < shown.size(); ++p) {
      if (!mask_.isDigitPlace(p)) continue;
      const QChar c = asciiForm(shown[p]);
      if (isAsciiDigit(c)) content[p] = c;
    }
    content_ = content;
  } else {
    content_ = mask_.place(shown);
  }
  render(qMin(cursor, mask_.length()));
}

// Blanks the digit places of the selection and leaves the literals. Returns the selection's start,
// or -1 when nothing is selected; it does not render.
int TMaskEdit::clearSelection() {
  if (!hasSelectedText()) return -1;
  const int start = selectionStart();
  const int end = start + static_cast<int>(selectedText().size());
  for (int p = start; p < end; ++p)
    if (mask_.isDigitPlace(p)) content_[p] = QLatin1Char(' ');
  return start;
}

// A digit or space overwrites the first digit place at or after the caret, and the caret then
// skips the literals that follow. In "99/99" with the caret at 2, '5' lands at 3 and the caret
// moves to 4. Any other character is taken only if an equal literal lies ahead.
bool TMaskEdit::typeChar(QChar typed, int& cursor) {
  const QChar c = asciiForm(typed);
  const int n = mask_.length();
  if (isAsciiDigit(c) || c == QLatin1Char(' ')) {
    int p = cursor;
    while (p < n && !mask_.isDigitPlace(p)) ++p;
    if (p >= n) return false;
    content_[p] = c;
    cursor = p + 1;
    // Step over the separators that follow, as the caret of a full group does.
    while (cursor < n && !mask_.isDigitPlace(cursor)) ++cursor;
    return true;
  }
  // A separator: jump past the next place that holds it; a right-aligned
  // mask pushes the digits typed so far into place first.
  for (int p = cursor; p < n; ++p) {
    // content_ at a non-digit place always holds its literal, since only digit places are ever
    // changed.
    if (!mask_.isDigitPlace(p) && content_[p] == c) {
      // Aligns before moving on: typing '.' after "1" in "!999.99" turns "1  .  " into "  1.  ",
      // with the caret at 4.
      content_ = mask_.align(content_);
      cursor = p + 1;
      return true;
    }
  }
  return false;
}

// Typing over a selection blanks it first and starts at its start. The text is rendered once at
// the end, and only if something changed.
void TMaskEdit::typeText(const QString& text) {
  int cursor = cursorPosition();
  const int start = clearSelection();
  if (start >= 0) cursor = start;
  bool any = start >= 0;
  for (QChar c : text) any = typeChar(c, cursor) || any;
  if (any) render(cursor);
}

// Copies from content_, so empty places go out as spaces, not the blank character; non-Normal echo
// modes copy nothing.
void TMaskEdit::copySelection() const {
  if (!hasSelectedText() || echoMode() != QLineEdit::Normal) return;
  const int start = selectionStart();
  QApplication::clipboard()->setText(content_.mid(start, selectedText().size()));
}

void TMaskEdit::cutSelection() {
  if (isReadOnly()) return;
  copySelection();
  const int start = clearSelection();
  if (start >= 0) render(start);
}

// Clipboard text is typed character by character, so its literals act as separators to jump past.
void TMaskEdit::paste() {
  if (isReadOnly()) return;
  typeText(QApplication::clipboard()->text());
}

// Without a mask the base class handles every key. With one, only caret movement, selection and
// Enter reach it, and every edit goes through content_.
void TMaskEdit::keyPressEvent(QKeyEvent* e) {
  if (mask_.isEmpty()) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (e == QKeySequence::Copy) {
    copySelection();
    return;
  }
  if (e == QKeySequence::Cut) {
    cutSelection();
    return;
  }
  if (e == QKeySequence::Paste) {
    paste();
    return;
  }
  if (e == QKeySequence::SelectAll || e->key() == Qt::Key_Left || e->key() == Qt::Key_Right ||
      e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
    QLineEdit::keyPressEvent(e);  // caret and selection only
    return;
  }
  // Aligns before the base class emits its return signals, so their handlers read the aligned
  // text.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    alignNumbers();
    QLineEdit::keyPressEvent(e);
    return;
  }
  // An ignored key event propagates to the parent.
  if (isReadOnly()) {
    e->ignore();
    return;
  }
  if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
    int cursor = cursorPosition();
    const int start = clearSelection();
    if (start >= 0) {
      cursor = start;
    } else if (e->key() == Qt::Key_Backspace) {
      int p = cursor - 1;
      while (p >= 0 && !mask_.isDigitPlace(p)) --p;
      if (p < 0) return;
      content_[p] = QLatin1Char(' ');
      cursor = p;
    } else {
      int p = cursor;
      while (p < mask_.length() && !mask_.isDigitPlace(p)) ++p;
      if (p >= mask_.length()) return;
      content_[p] = QLatin1Char(' ');
    }
    render(cursor);
    return;
  }
  const QString typed = e->text();
  // Ctrl and Alt combinations are left to shortcuts.
  if (!typed.isEmpty() && typed[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    typeText(typed);
    return;
  }
  // Undo, word deletion and the like would edit the shown text past the mask.
  e->ignore();
}

void TMaskEdit::focusOutEvent(QFocusEvent* e) {
  // Losing focus aligns a right-aligned mask.
  alignNumbers();
  QLineEdit::focusOutEvent(e);
}

void TMaskEdit::contextMenuEvent(QContextMenuEvent* e) {
  if (mask_.isEmpty()) {
    QLineEdit::contextMenuEvent(e);
    return;
  }
  // A menu of its own whose four actions all work on content_.
  const bool zh = core::ChineseTexts();
  QMenu menu(this);
  QAction* cut = menu.addAction(zh ? QStringLiteral("剪切(&T)") : QStringLiteral("Cu&t"));
  QAction* copy = menu.addAction(zh ? QStringLiteral("复制(&C)") : QStringLiteral("&Copy"));
  QAction* pasteAction = menu.addAction(zh ? QStringLiteral("粘贴(&P)") : QStringLiteral("&Paste"));
  menu.addSeparator();
  QAction* all = menu.addAction(zh ? QStringLiteral("全选(&A)") : QStringLiteral("Select &All"));
  cut->setEnabled(hasSelectedText() && !isReadOnly());
  copy->setEnabled(hasSelectedText());
  // Paste is offered only when the clipboard holds non-empty text.
  pasteAction->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
  QAction* chosen = menu.exec(e->globalPos());
  if (chosen == cut)
    cutSelection();
  else if (chosen == copy)
    copySelection();
  else if (chosen == pasteAction)
    paste();
  else if (chosen == all)
    selectAll();
}

}  // namespace tarrivo::kit
