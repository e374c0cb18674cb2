/*
 * Adapts the main window's Qt widgets to the DialView interface and routes the user's actions on
 * them to a TDialer. Widgets are held through QPointer, and each accessor returns an empty string,
 * 0 or -1 when its widget is gone. The setters that change the combo boxes block signals, so the
 * window's own change handlers do not fire. attach wires the signals and the event filter once;
 * later calls only swap the dialer pointer, which each handler checks before use.
 */
#include "monitor/dialing/widgetdialview.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QWidget>

#include "core/text/pub.h"
#include "kit/qtext.h"
#include "monitor/dialing/dialer.h"

namespace tarrivo::monitor {

using kit::lines;
using kit::q;

namespace {

// True for any mouse press on the box and for the keys that open a combo list, F4 and Alt+Down.
bool opensList(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) return true;
  if (event->type() != QEvent::KeyPress) return false;
  const auto* k = static_cast<QKeyEvent*>(event);
  return k->key() == Qt::Key_F4 || ((k->modifiers() & Qt::AltModifier) && k->key() == Qt::Key_Down);
}

}  // namespace

WidgetDialView::WidgetDialView(QWidget* window, QComboBox* cbIsp, QComboBox* cbxDialUserName, QLineEdit* edtPassword,
                               QAction* checkDialTime1)
    : QObject(window),
      window_(window),
      cbIsp_(cbIsp),
      user_(cbxDialUserName),
      password_(edtPassword),
      checkDialTime_(checkDialTime1) {
  if (password_) {
    // The mask is "*" whatever the style would draw (Fusion draws a dot).
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(password_->styleSheet() + QStringLiteral("QLineEdit{lineedit-password-character:42;}"));
  }
}

void WidgetDialView::attach(TDialer* dialer) {
  dialer_ = dialer;
  // Null detaches (the dialer is going); the connections below check it.
  if (!dialer || attached_) return;
  attached_ = true;
  if (cbIsp_) cbIsp_->installEventFilter(this);
  if (user_) {
    user_->installEventFilter(this);
    connect(user_, &QComboBox::textActivated, this, [this](const QString&) {
      if (dialer_) dialer_->cbxDialUserNameChange();
    });
    // textEdited fires only for typing, not for setEditText, so SetDialUserName does not rerun the
    // handler.
    if (QLineEdit* edit = user_->lineEdit())
      connect(edit, &QLineEdit::textEdited, this, [this](const QString&) {
        if (dialer_) dialer_->cbxDialUserNameChange();
      });
  }
  if (password_)
    connect(password_, &QLineEdit::returnPressed, this, [this] {
      if (dialer_) dialer_->sbnconnectClick();
    });
}

bool WidgetDialView::eventFilter(QObject* watched, QEvent* event) {
  if (dialer_ && opensList(event)) {
    if (watched == cbIsp_)
      dialer_->CBIspDropDown();
    else if (watched == user_)
      dialer_->cbxDialUserNameDropDown();
  }
  // The event is passed on, so the combo box still handles it after the dialer's handler has run.
  return QObject::eventFilter(watched, event);
}

int WidgetDialView::IspCount() const { return cbIsp_ ? cbIsp_->count() : 0; }

std::string WidgetDialView::IspText(int index) const {
  if (!cbIsp_ || index < 0 || index >= cbIsp_->count()) return {};
  return cbIsp_->itemText(index).toStdString();
}

std::string WidgetDialView::IspName(int index) const {
  if (!cbIsp_ || index < 0 || index >= cbIsp_->count()) return {};
  const QString full = cbIsp_->itemData(index).toString();
  // An item without data stands for the connection named by its text.
  return full.isEmpty() ? cbIsp_->itemText(index).toStdString() : full.toStdString();
}

int WidgetDialView::IspIndex() const { return cbIsp_ ? cbIsp_->currentIndex() : -1; }

void WidgetDialView::SetIspIndex(int index) {
  if (!cbIsp_) return;
  const QSignalBlocker block(cbIsp_);
  cbIsp_->setCurrentIndex(index);
}

std::string WidgetDialView::ConnectionName() const {
  if (!cbIsp_) return {};
  const int i = cbIsp_->currentIndex();
  // With no item selected, the typed text is the connection name.
  if (i < 0) return core::Trim(cbIsp_->currentText().toStdString());
  return core::Trim(IspName(i));
}

std::string WidgetDialView::DialUserName() const { return user_ ? user_->currentText().toStdString() : std::string(); }

void WidgetDialView::SetDialUserName(const std::string& name) {
  if (!user_) return;
  const QSignalBlocker block(user_);
  if (user_->isEditable())
    user_->setEditText(q(name));
  else
    user_->setCurrentText(q(name));
}

void WidgetDialView::SetDialUserList(const std::vector<std::string>& names) {
  if (!user_) return;
  const QSignalBlocker block(user_);
  const QString current = user_->currentText();
  user_->clear();
  for (const std::string& n : names) user_->addItem(q(n));
  // clear() empties an editable box's text, so the text that was there before is put back.
  if (user_->isEditable()) user_->setEditText(current);
}

std::string WidgetDialView::Password() const { return password_ ? password_->text().toStdString() : std::string(); }

void WidgetDialView::SetPassword(const std::string& password) {
  if (password_) password_->setText(q(password));
}

bool WidgetDialView::CheckDialTime() const { return checkDialTime_ && checkDialTime_->isChecked(); }

bool WidgetDialView::ConfirmOkCancel(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, q(caption), lines(text), QMessageBox::Ok | QMessageBox::Cancel, window_);
  box.setObjectName(QStringLiteral("DialClockWarning"));
  return box.exec() == QMessageBox::Ok;
}

void WidgetDialView::SetDialLog(const std::string& text) {
  // Does nothing when the window set no function; the same holds for HideMiniBarHint.
  if (dialLog) dialLog(text);
}

void WidgetDialView::SetCaption(const std::string& text) {
  if (window_) window_->setWindowTitle(q(text));
}

void WidgetDialView::HideMiniBarHint() {
  if (hideHint) hideHint();
}

}  // namespace tarrivo::monitor
