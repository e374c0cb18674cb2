/*
 * Tests TMaskEdit, a line edit bound to an input mask, and MaskLayout, which parses the mask text.
 * Each test builds a fresh field from a mask and feeds it text through setText, simulated keys,
 * the clipboard or a focus-out. It then compares three things: Text(), where empty places read as
 * spaces; EditText(), where they read as the mask's blank character; and the string
 * core::NormalizeNumberText makes from Text(). Typed values are only right-aligned once the field
 * is left, so the key tests check the text both before and after leave().
 */
#include "kit/maskedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "core/text/pub.h"
#include "fixtures/testenv.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// QString::toStdString gives UTF-8, so the stored forms are compared as the byte strings the
// program would save.
std::string normalized(const QString& text) { return core::NormalizeNumberText(text.toStdString()); }

// Sends a synthetic FocusOut straight to the field, so no real window or focus change is needed.
// The tests show this is when typed digits are re-placed, for example "3   .  " becoming "   3.
// ".
void leave(TMaskEdit& edit) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&edit, &out);
}

class MaskEdit : public TarrivoTest {};

// A stored text put into a field, what the field's text then is, and what
// the program stores from it.
TEST_F(MaskEdit, StoredTextsReadBackThroughNormalizeNumberText) {
  // The mask text, the string given to setText, the expected Text(), and the expected normalized
  // form that gets stored.
  struct Case {
    const char* mask;
    const char* in;
    const char* text;
    const char* stored;
  } cases[] = {
      {kMask4d2, "3.00", "   3.00", "0003.00"},
      {kMask4d2, "100.00", " 100.00", "0100.00"},
      {kMask4d2, "3.5", "   3.5 ", "0003.50"},
      {kMask4d2, "3", "   3.  ", "0003.00"},  // no point: the whole part
      {kMask4d2, "", "    .  ", "0000.00"},
      {kMask4d2, " 0.50", "   0.50", "0000.50"},
      {kMask4d2, "12345.678", "2345.67", "2345.67"},  // too long: the places keep what fits
      {kMask4d2, "３．５", "   3.5 ", "0003.50"},     // full-width input
      {kMask4d3, "0.180", "   0.180", "0000.180"},
      {kMask3d3, "0.5", "  0.5  ", "000.500"},
      {kMask5d2, "300.00", "  300.00", "00300.00"},
      {kMask3d2, "03", " 03.  ", "003.00"},
      {kMaskHHMM, "00:30", "00:30", "00:30"},
      {kMaskHHMM, "1:5", " 1: 5", "01:05"},
      {kMaskHHMM, "", "  :  ", "00:00"},
      {kMaskHHMM, "1234", "12:34", "12:34"},  // no separator: all places in a row
      {kMaskHHHMM, "60:00", " 60:00", "060:00"},
      {kMaskDigits2, "005", "05", "05"},  // checkTime's default in two places
      {kMaskDigits2, "5", " 5", "05"},
      {kMaskDigits2, "", "  ", "0"},
      {kMaskDigits3, "3", "  3", "003"},
      {kMaskDigits3, "0000", "000", "0"},
      {kMaskDigits3, "abc", "   ", "0"},
      {kMaskDigits4, "120", " 120", "0120"},
      {kMaskDigits5, "900", "  900", "00900"},
      {kMaskIPAddress, "192.168.000.001", "192.168.000.001", "192.168.000.001"},
      {kMaskIPAddress, "10.1.2.3", " 10.  1.  2.  3", "010.001.002.003"},
      {"9999.99;1; ", "3.00", "3   .00", "3000.00"},  // without "!" a text fills from the left
      {"!99:99;0; ", "12:34", "1234", "1234"},        // separators not saved
  };
  // A new field per case keeps earlier text or cursor state out of the result. For example,
  // kMask4d2 with "3.5" puts the whole part right-aligned in four places ("   3"), keeps the
  // point, and fills the decimals from the left ("5 "). Normalizing that pads it to "0003.50".
  for (const Case& c : cases) {
    TMaskEdit edit(QString::fromUtf8(c.mask));
    edit.setText(QString::fromUtf8(c.in));
    // The mask and input are streamed into the failure message to name the failing case.
    EXPECT_EQ(edit.Text(), QString::fromUtf8(c.text)) << c.mask << " <- \"" << c.in << "\"";
    EXPECT_EQ(normalized(edit.Text()), c.stored) << c.mask << " <- \"" << c.in << "\"";
  }
  // IP text is normalized the other way: the zero padding of each part is dropped again.
  EXPECT_EQ(core::NormalizeIPText("010.001.002.003"), "10.1.2.3");
}

// Keys typed into an empty field from its first place, then leaving it.
TEST_F(MaskEdit, TypedDigitsReadBackAsTheyWereMeant) {
  // The keys typed, Text() right after typing, Text() after leaving the field, and the normalized
  // form of that last text.
  struct Case {
    const char* mask;
    const char* keys;
    const char* whileTyping;
    const char* afterLeaving;
    const char* stored;
  } cases[] = {
      {kMask4d2, "3", "3   .  ", "   3.  ", "0003.00"},
      {kMask4d2, "3.5", "   3.5 ", "   3.5 ", "0003.50"},  // the point pushes the 3 into place
      {kMask4d2, "12.05", "  12.05", "  12.05", "0012.05"},
      {kMask4d2, "123456", "1234.56", "1234.56", "1234.56"},   // steps over the point
      {kMask4d2, "1234567", "1234.56", "1234.56", "1234.56"},  // no place left for the 7
      {kMaskHHMM, "0130", "01:30", "01:30", "01:30"},
      {kMaskHHMM, "1:5", " 1:5 ", " 1: 5", "01:05"},
      {kMaskDigits3, "12x", "12 ", " 12", "012"},
      {kMaskIPAddress, "10.0.0.1", " 10.  0.  0.1  ", " 10.  0.  0.  1", "010.000.000.001"},
  };
  // keyClicks types into an empty field whose cursor is at its first place.
  for (const Case& c : cases) {
    TMaskEdit edit(QString::fromUtf8(c.mask));
    QTest::keyClicks(&edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(edit.Text(), QString::fromUtf8(c.whileTyping)) << c.mask << " keys " << c.keys;
    // Leaving the field between the two checks is what turns "whileTyping" into "afterLeaving".
    leave(edit);
    EXPECT_EQ(edit.Text(), QString::fromUtf8(c.afterLeaving)) << c.mask << " keys " << c.keys;
    EXPECT_EQ(normalized(edit.Text()), c.stored) << c.mask << " keys " << c.keys;
  }
}

// The blank character comes from the mask: underscores for kMaskNumber8 and zeros for kMaskLength7
// in EditText(). Text() shows spaces in both. Typed zeros in the length field still count as
// digits, so trimming keeps "5000".
TEST_F(MaskEdit, EmptyPlacesShowTheBlankCharacter) {
  TMaskEdit number(QString::fromUtf8(kMaskNumber8));
  number.setText("1234");
  EXPECT_EQ(number.EditText(), QString("1234____"));
  EXPECT_EQ(number.Text(), QString("1234    "));

  TMaskEdit length(QString::fromUtf8(kMaskLength7));
  EXPECT_EQ(length.EditText(), QString("0000000"));
  EXPECT_EQ(length.Text(), QString("       "));
  QTest::keyClicks(&length, "5000");
  EXPECT_EQ(length.EditText(), QString("5000000"));
  EXPECT_EQ(length.Text().trimmed(), QString("5000")) << "typed zeros stay digits";
}

// From the end of "12:34", the first Backspace empties place 4. The next empties place 3. The
// third steps over the ":" at index 2 and empties place 1, which leaves "1 :  " with the cursor at
// 1.
TEST_F(MaskEdit, BackspaceAndDeleteEmptyPlacesAndSkipSeparators) {
  TMaskEdit edit(QString::fromUtf8(kMaskHHMM));
  edit.setText("12:34");
  edit.setCursorPosition(5);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), QString("12:3 "));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Backspace);  // over the ":"
  EXPECT_EQ(edit.Text(), QString("1 :  "));
  EXPECT_EQ(edit.cursorPosition(), 1);

  edit.setText("12:34");
  edit.setCursorPosition(2);
  // The cursor sits before the ":" at index 2, so Delete passes over it, empties place 3, and
  // leaves the cursor where it was.
  QTest::keyClick(&edit, Qt::Key_Delete);  // the ":" is skipped, the 3 goes
  EXPECT_EQ(edit.Text(), QString("12: 4"));
  EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST_F(MaskEdit, TypingOverASelectionEmptiesItFirst) {
  TMaskEdit edit(QString::fromUtf8(kMaskDigits3));
  edit.setText("123");
  edit.selectAll();
  // Typing over the full selection empties all three places, then puts the 7 in the first one.
  // Leaving the field right-aligns it to "  7".
  QTest::keyClicks(&edit, "7");
  EXPECT_EQ(edit.Text(), QString("7  "));
  leave(edit);
  EXPECT_EQ(edit.Text(), QString("  7"));

  TMaskEdit money(QString::fromUtf8(kMask4d2));
  money.setText("12.34");
  // In "  12.34" the point is at index 4, so a selection of two from index 5 covers exactly the
  // two decimal places.
  money.setSelection(5, 2);  // the decimals
  QTest::keyClick(&money, Qt::Key_Delete);
  EXPECT_EQ(money.Text(), QString("  12.  "));
}

// Pasting goes through the same placing as setText. Cut copies the shown text with its separator,
// then empties every place while keeping the ":". Letters pasted into a digit mask place nothing.
TEST_F(MaskEdit, CutCopyAndPasteGoThroughTheMask) {
  TMaskEdit edit(QString::fromUtf8(kMaskHHMM));
  QApplication::clipboard()->setText("07:45");
  QTest::keySequence(&edit, QKeySequence::Paste);
  EXPECT_EQ(edit.Text(), QString("07:45"));

  edit.selectAll();
  QTest::keySequence(&edit, QKeySequence::Cut);
  EXPECT_EQ(QApplication::clipboard()->text(), QString("07:45"));
  EXPECT_EQ(edit.Text(), QString("  :  "));

  QApplication::clipboard()->setText("abc");
  QTest::keySequence(&edit, QKeySequence::Paste);
  EXPECT_EQ(edit.Text(), QString("  :  ")) << "letters have no place";
}

TEST_F(MaskEdit, TextSetThroughTheBaseClassIsPlacedToo) {
  TMaskEdit edit(QString::fromUtf8(kMask4d2));
  // QLineEdit::setText is reached through the base class here, so the check shows that the field
  // also places text that bypasses its own setter.
  static_cast<QLineEdit&>(edit).setText("7.5");
  EXPECT_EQ(edit.Text(), QString("   7.5 "));
  EXPECT_EQ(edit.EditText(), QString("   7.5 "));
}

// None of these control keys may break the mask. Undo leaves "123", Ctrl+Backspace empties only
// the last place, and Ctrl+K changes nothing. The length check confirms that no place was removed.
TEST_F(MaskEdit, KeysThatWouldBypassTheMaskChangeNothing) {
  TMaskEdit edit(QString::fromUtf8(kMaskDigits3));
  edit.setText("123");
  edit.setCursorPosition(3);
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);          // undo
  QTest::keyClick(&edit, Qt::Key_Backspace, Qt::ControlModifier);  // delete a word: one place
  EXPECT_EQ(edit.Text(), QString("12 "));
  QTest::keyClick(&edit, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(edit.Text(), QString("12 "));
  EXPECT_EQ(edit.EditText().size(), 3);
}

// A read-only field ignores both typed digits and Delete.
TEST_F(MaskEdit, ReadOnlyFieldsTakeNoKeys) {
  TMaskEdit edit(QString::fromUtf8(kMaskDigits3));
  edit.setText("123");
  edit.setReadOnly(true);
  edit.setCursorPosition(0);
  QTest::keyClicks(&edit, "9");
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.Text(), QString("123"));
}

TEST_F(MaskEdit, WithoutAMaskItIsAPlainEdit) {
  // A field built without a mask keeps dots, letters and spaces exactly as given.
  TMaskEdit edit;
  QTest::keyClicks(&edit, "www.example.com");
  EXPECT_EQ(edit.Text(), QString("www.example.com"));
  edit.setText(" a b ");
  EXPECT_EQ(edit.Text(), QString(" a b "));
}

// "!" makes the field right-aligned. With no second field the separators are saved, and the blank
// defaults to a space. In ";0;*" the 0 turns saving off and "*" becomes the blank. "\\9" makes a
// literal 9, not a digit place. place("12") fills the two digit places from the left: display()
// keeps the literal and the "*" blank ("912*"), while text() drops the unsaved literal and shows
// the blank as a space ("12 ").
TEST_F(MaskEdit, MaskFormIsRead) {
  MaskLayout plain("!99:99");
  EXPECT_TRUE(plain.rightAligned());
  EXPECT_TRUE(plain.savesSeparators());
  EXPECT_EQ(plain.blank(), QChar(' '));
  EXPECT_EQ(plain.length(), 5);
  EXPECT_FALSE(plain.isDigitPlace(2));
  MaskLayout escaped("\\9999;0;*");
  EXPECT_FALSE(escaped.rightAligned());
  EXPECT_FALSE(escaped.savesSeparators());
  EXPECT_EQ(escaped.blank(), QChar('*'));
  EXPECT_FALSE(escaped.isDigitPlace(0)) << "an escaped 9 is a separator";
  EXPECT_EQ(escaped.display(escaped.place("12")), QString("912*"));
  EXPECT_EQ(escaped.text(escaped.place("12")), QString("12 "));
}

}  // namespace
}  // namespace tarrivo::kit
