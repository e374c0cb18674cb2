// The configuration program started as the program starts (mutex, window,
// event loop), with edits made through its controls once it shows, as a
// user would make them. Prints "ready" when the edits are made; the test
// then closes the window with WM_CLOSE, as the user's close would.
//
//   toolbox_driver ARGS...      the program's own arguments
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

#include "config/frmsetting.h"
#include "config/toolboxentry.h"

using tarrivo::config::TFrmSetting;

namespace {

template <typename T>
T* child(TFrmSetting& f, const char* name) {
  return f.findChild<T*>(QString::fromLatin1(name));
}

void choose(QComboBox* box, const QString& text) {
  // Down-arrow presses until the entry shows, as a keyboard user picks it.
  box->setFocus();
  for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
}

}  // namespace

int main(int argc, char** argv) {
  return tarrivo::config::RunToolbox(argc, argv, [](TFrmSetting& f) {
    child<QAbstractButton>(f, "navLanguage")->click();
    auto* style = child<QComboBox>(f, "cbxDispMsg");
    style->setFocus();
    QTest::keyClick(style, Qt::Key_Down);
    QTest::keyClick(style, Qt::Key_Down);  // 1 -> 3

    child<QAbstractButton>(f, "navHotKeys")->click();
    choose(child<QComboBox>(f, "ComboBox1"), "Shift");
    choose(child<QComboBox>(f, "ComboBox7"), "F5");

    f.SYS_Step3();
    QTest::keyClicks(child<QLineEdit>(f, "meIPstart"), "61.1.1.1");
    QTest::keyClicks(child<QLineEdit>(f, "meIPstop"), "61.1.1.9");
    QTest::keyClicks(child<QLineEdit>(f, "edtArea"), "测试区");
    QTest::keyClicks(child<QLineEdit>(f, "edtPlace"), "测试地点");
    QTest::mouseClick(child<QAbstractButton>(f, "btnIPAdd"), Qt::LeftButton);

    child<QAbstractButton>(f, "navStartup")->click();
    QTest::keyClicks(child<QLineEdit>(f, "Edit1"), "s3cret");
    QTest::keyClicks(child<QLineEdit>(f, "Edit2"), "s3cret");
    std::printf("ready\n");
    std::fflush(stdout);
  });
}
