#include "monitor/menus/dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "core/settings/mgmtpassword.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "kit/qtext.h"
#include "monitor/menus/monitormenus.h"
#include "monitor/meter/displaywords.h"
#include "platform/codepage.h"
#include "platform/passwordhash.h"

namespace tarrivo::monitor {

using kit::q;

namespace {

// The small dialogs open in the middle of the screen (not over the mini bar
// at the top of it, where half of them would be off the screen).
void centreOnScreen(QWidget* w) {
  const QScreen* screen = w->parentWidget() ? w->parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

// ---------------------------------------------------------------- splash

TfrmVersion::TfrmVersion(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  // The splash comes before the window loads its language: it reads the
  // current one itself, so that it names the program as the window will.
  core::TLanguage lang;
  lang.LoadCurrent("Chinese(GB-T)");
  const bool chinese = core::ChineseTexts();
  setWindowTitle(q(WordText(&lang, Word::kSplashCaption, chinese)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  Image1 = new QLabel(this);
  QImage picture(300, 120, QImage::Format_RGB32);
  {
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, 120);
    g.setColorAt(0, QColor(0x20, 0x62, 0xAC));
    g.setColorAt(1, QColor(0xC7, 0xD5, 0x77));
    p.fillRect(picture.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap,
               q(ApplicationTitle(lang, chinese)));
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
  layout->addWidget(Image1);
  prgbar = new QProgressBar(this);
  prgbar->setRange(0, 100);
  prgbar->setValue(0);
  layout->addWidget(prgbar);
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    move(r.center() - rect().center());
  }
}

void TfrmVersion::setProgress(int value) { prgbar->setValue(value); }

// ---------------------------------------------------------------- exit dialog

// A question to answer, not a window to keep: only the close button in its
// caption (the tool-window style of the skinned form).
TfrmClose::TfrmClose(QWidget* parent) : kit::TCustForm(bsToolWindow, parent) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  core::TLanguage lang;
  lang.LoadCurrent("Chinese");
  const DisplayWords words(lang, core::ChineseTexts());
  setWindowTitle(q(lang.Text("control_Exit", 2, "Quit!?")));
  if (windowTitle().isEmpty()) setWindowTitle(QStringLiteral("退出校验！"));

  auto* grid = new QGridLayout(Client());
  Label1 =
      new QLabel(q(lang.Text("control_Exit", 0, "你要退出Havrel拨号器吗？请点击以下按钮确定你的操作。")), Client());
  Label1->setWordWrap(true);
  Label2 = new QLabel(q(lang.Text("control_Exit", 1, "退出密码")), Client());
  FlatEdit1 = new QLineEdit(Client());
  FlatEdit1->setEchoMode(QLineEdit::Password);
  btnOK = new QPushButton(q(words[Word::kOk]), Client());
  btnCancel = new QPushButton(q(words[Word::kCancel]), Client());
  // Two buttons of one width, side by side under the edit.
  const int buttonWidth = std::max({btnOK->sizeHint().width(), btnCancel->sizeHint().width(), 80});
  for (QPushButton* b : {btnOK, btnCancel}) b->setFixedWidth(buttonWidth);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addSpacing(12);
  buttons->addWidget(btnCancel);
  buttons->addStretch(1);
  grid->addWidget(Label1, 0, 0, 1, 2);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(FlatEdit1, 1, 1);
  grid->addLayout(buttons, 2, 0, 1, 2);
  setClientSize(280, 110);
  connect(btnOK, &QPushButton::clicked, this, &TfrmClose::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmClose::btnCancelClick);
  connect(FlatEdit1, &QLineEdit::returnPressed, this, &TfrmClose::btnOKClick);
}

void TfrmClose::showEvent(QShowEvent* e) {
  const bool withPassword = !Keywrd.empty();
  FlatEdit1->setEnabled(withPassword);
  Label2->setEnabled(withPassword);
  // The question is always there to be read; only the password part is
  // greyed when no password is asked for.
  Label1->setEnabled(true);
  if (withPassword)
    FlatEdit1->setFocus();
  else
    btnOK->setFocus();
  centreOnScreen(this);
  kit::TCustForm::showEvent(e);
}

void TfrmClose::btnOKClick() {
  ExitCode0 = true;
  if (!Keywrd.empty() && !platform::VerifyPassword(Keywrd, core::Trim(FlatEdit1->text().toStdString())))
    ExitCode0 = false;
  // The typed text is not kept beyond the check.
  FlatEdit1->clear();
  setModalResult(kit::mrOk);
  close();
}

void TfrmClose::btnCancelClick() {
  ExitCode0 = false;
  setModalResult(kit::mrCancel);
  close();
}

// ---------------------------------------------------------------- password check

TfrmJudge::TfrmJudge(QWidget* parent) : kit::TCustForm(bsToolWindow, parent) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const DisplayWords words = CurrentWords();
  setWindowTitle(q(words[Word::kJudgeCaption]));
  auto* grid = new QGridLayout(Client());
  Label1 = new QLabel(q(words[Word::kJudgePrompt]), Client());
  edtKey = new QLineEdit(Client());
  edtKey->setEchoMode(QLineEdit::Password);  // shown as "#" as the dialog asks
  FlatButton1 = new QPushButton(q(words[Word::kJudgeButton]), Client());
  grid->addWidget(Label1, 0, 0, 1, 2);
  grid->addWidget(edtKey, 1, 0);
  grid->addWidget(FlatButton1, 1, 1);
  setClientSize(260, 70);
  centreOnScreen(this);
  connect(FlatButton1, &QPushButton::clicked, this, &TfrmJudge::FlatButton1Click);
  connect(edtKey, &QLineEdit::returnPressed, this, &TfrmJudge::FlatButton1Click);
}

void TfrmJudge::FlatButton1Click() {
  resultOk = platform::VerifyPassword(passkey, core::Trim(edtKey->text().toStdString()));
  edtKey->clear();
  if (!resultOk) ++failures;
  if (resultOk || failures > 3) {
    setModalResult(resultOk ? kit::mrOk : kit::mrCancel);
    close();
  }
}

bool CheckManagementPassword(QWidget* owner) {
  const std::string password = core::ReadManagementPassword();
  if (password.empty()) return true;
  TfrmJudge judge(owner);
  judge.passkey = password;
  judge.ShowModal();
  return judge.resultOk;
}

}  // namespace tarrivo::monitor
