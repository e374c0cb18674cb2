// The configuration program started as the program starts (mutex, window,
// event loop), with edits made through its controls once it shows, as a
// user would make them. Prints "ready" when the edits are made; the test
// then closes the window with WM_CLOSE, as the user's close would.
//
//   toolbox_driver ARGS...      the program's own arguments
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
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
  // Home, then down-arrow presses until the entry shows, as a keyboard user picks it.
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
}

// Focus, then keys: leaving a masked field aligns what was typed.
void type(QLineEdit* edit, const char* keys) {
  edit->setFocus();
  QTest::keyClicks(edit, keys);
}

// Chinese text arrives from an input method as committed text.
void imeCommit(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QInputMethodEvent e;
  e.setCommitString(text);
  QCoreApplication::sendEvent(edit, &e);
}

}  // namespace

int main(int argc, char** argv) {
  return tarrivo::config::RunToolbox(argc, argv, [](TFrmSetting& f) {
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    child<QAbstractButton>(f, "navLanguage")->click();
    auto* style = child<QComboBox>(f, "cbxDispMsg");
    style->setFocus();
    QTest::keyClick(style, Qt::Key_Down);
    QTest::keyClick(style, Qt::Key_Down);  // 0 -> 2 (nothing stored: the monitor's style 0)

    child<QAbstractButton>(f, "navHotKeys")->click();
    choose(child<QComboBox>(f, "ComboBox1"), "Shift");
    choose(child<QComboBox>(f, "ComboBox7"), "F5");

    f.SYS_Step3();
    type(child<QLineEdit>(f, "meIPstart"), "61.1.1.1");
    type(child<QLineEdit>(f, "meIPstop"), "61.1.1.9");
    imeCommit(child<QLineEdit>(f, "edtArea"), QStringLiteral("测试区"));
    imeCommit(child<QLineEdit>(f, "edtPlace"), QStringLiteral("测试地点"));
    QTest::mouseClick(child<QAbstractButton>(f, "btnIPAdd"), Qt::LeftButton);

    child<QAbstractButton>(f, "navStartup")->click();
    QTest::keyClicks(child<QLineEdit>(f, "Edit1"), "s3cret");
    QTest::keyClicks(child<QLineEdit>(f, "Edit2"), "s3cret");
    std::printf("ready\n");
    std::fflush(stdout);
  });
}
