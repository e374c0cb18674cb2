#pragma once
// The masked edit of the number fields: a fixed row of digit places and
// separators. A place nobody typed into reads as a blank, so the text of
// "9999.99" with only "3" typed before the point reads "   3.  ", which
// NormalizeNumberText turns into "0003.00".
//
// Mask form: [!]body[;save[;blank]]
//   body   "9", "0" and "#" are digit places; "\" makes the next character a
//          separator; every other character is a separator (".", ":").
//   !      numbers are right-aligned: a text put into the field fills each
//          group of places from the right (the group after the point of a
//          decimal mask from the left), and so does leaving the field or
//          typing the next separator. Without "!" a text fills from the left.
//   save   "0": Text() leaves the separators out; anything else keeps them.
//   blank  the character shown in an empty place (default a blank); Text()
//          always has a blank there.

#include <QLineEdit>
#include <QString>
#include <QVector>

namespace tarrivo::kit {

// The masks of the number fields of the configuration and plan pages.
inline constexpr const char* kMask4d3 =
    "!9999.999;1; ";  // meNet, meFirstNet, meN1, meNrYuan, meFluxBaseFee, meFluxMoney
inline constexpr const char* kMask3d3 = "!999.999;1; ";      // mePhone, mefirstPhone, mePrYuan
inline constexpr const char* kMask4d2 = "!9999.99;1; ";      // meMonth, meNightYuan; plan fee limits
inline constexpr const char* kMask5d2 = "!99999.99;1; ";     // meBigMonth
inline constexpr const char* kMask3d2 = "!999.99;1; ";       // mePlimited, mePphone, meFirstCall
inline constexpr const char* kMaskHHMM = "!99:99;1; ";       // meNrt0, meNight0, mePrt0, edTb1, ... plan time limits
inline constexpr const char* kMaskHHHMM = "!999:99;1; ";     // edMonthTime (up to 999 hours)
inline constexpr const char* kMaskDigits2 = "!99;1; ";       // mePedate, meNrate, mePrate, mePt1, mePt2, meMmin
inline constexpr const char* kMaskDigits3 = "!999;1; ";      // encounter, edCounter, meHour, meMoreRub
inline constexpr const char* kMaskDigits4 = "!9999;1; ";     // meNt, meMinutelow, meIdlesse
inline constexpr const char* kMaskDigits5 = "!99999;1; ";    // meFluxBaseBytes, meFlux0, meFlux1
inline constexpr const char* kMaskLength7 = "9999999;1;0";   // edtRLen
inline constexpr const char* kMaskNumber8 = "99999999;1;_";  // edtNumber
inline constexpr const char* kMaskIPAddress = "!999.999.999.999;1; ";  // edtServer

// A parsed mask and the placing of texts into it. The content of a field is a
// text as long as the mask: separators at their places, a digit or a blank in
// every digit place.
class MaskLayout {
 public:
  MaskLayout() = default;  // no mask: a plain text field
  explicit MaskLayout(const QString& mask);

  bool isEmpty() const { return places_.isEmpty(); }
  const QString& mask() const { return mask_; }
  int length() const { return static_cast<int>(places_.size()); }
  bool isDigitPlace(int pos) const;
  bool rightAligned() const { return right_; }
  bool savesSeparators() const { return saveSeparators_; }
  QChar blank() const { return blank_; }

  // The empty content: separators, blanks everywhere else.
  QString emptyContent() const;
  // The content that shows `text`: the text is split at the mask's
  // separators (in their order) and each part fills its group of places,
  // aligned as the mask says; only digits and blanks count, surrounding
  // blanks of a part are dropped, and a part longer than its group keeps its
  // last digits when the group fills from the right, else its first ones. A
  // text without any separator fills the integer group of a decimal mask,
  // else all places as one group.
  QString place(const QString& text) const;
  // The content with every group aligned again (right-aligned masks only;
  // others come back unchanged).
  QString align(const QString& content) const;
  // What the program reads: the content, without separators when the mask
  // does not save them.
  QString text(const QString& content) const;
  // What the field shows: the content with empty places in the blank character.
  QString display(const QString& content) const;

 private:
  struct Group {
    QVector<int> places;
    bool fromLeft = false;  // filled from the left
  };
  void fill(const QString& part, const Group& g, QString& content) const;

  QString mask_;
  QVector<QChar> places_;        // QChar() for a digit place, else the separator
  QVector<Group> groups_;        // groups of digit places, in order; one more than separator runs
  QVector<QString> separators_;  // the separator runs between the groups
  bool right_ = false;
  bool saveSeparators_ = true;
  bool decimal_ = false;
  QChar blank_ = QLatin1Char(' ');
};

// The masked edit (`me...` fields). Typing overwrites: a digit goes into the
// next digit place, a separator jumps past the next such separator,
// Backspace and Delete empty places. Text() is what the program stores
// (through NormalizeNumberText); setText places a stored text.
class TMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMaskEdit(QWidget* parent = nullptr);
  explicit TMaskEdit(const QString& mask, QWidget* parent = nullptr);

  // Sets the mask and empties the field.
  void setEditMask(const QString& mask);
  QString EditMask() const { return mask_.mask(); }
  const MaskLayout& maskLayout() const { return mask_; }

  // The field's text: blanks where nothing was typed.
  QString Text() const;
  // Puts a text into the field through the mask (hides QLineEdit::setText,
  // which is still caught and placed when called through the base class).
  void setText(const QString& text);
  // What the field shows (empty places in the mask's blank character).
  QString EditText() const { return QLineEdit::text(); }
  // Aligns the groups again, as leaving the field does.
  void alignNumbers();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void render(int cursor);
  void typeText(const QString& text);
  bool typeChar(QChar c, int& cursor);
  // Empties the selected places; answers the selection start, or -1.
  int clearSelection();
  void copySelection() const;
  void cutSelection();
  void paste();
  void takeOutsideText(const QString& shown);

  MaskLayout mask_;
  QString content_;
  bool rendering_ = false;
};

}  // namespace tarrivo::kit
