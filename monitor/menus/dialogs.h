#pragma once
// The monitor's small windows: the start-up splash, the exit confirmation
// and the management password check.

#include <QString>
#include <QWidget>

#include <string>

#include "kit/custform.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarrivo::monitor {

// The start-up splash: borderless, centred, a picture and a progress bar.
class TfrmVersion : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmVersion(QWidget* parent = nullptr);
  QLabel* Image1 = nullptr;
  QProgressBar* prgbar = nullptr;
  void setProgress(int value);
};

// Exit confirmation. `Keywrd` is the stored password that must be typed
// (a hash, or a clear value of an older store; empty for none).
class TfrmClose : public kit::TCustForm {
  Q_OBJECT
 public:
  explicit TfrmClose(QWidget* parent = nullptr);

  std::string Keywrd;
  bool ExitCode0 = false;

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* FlatEdit1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  void btnOKClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* e) override;
};

// Management password check. `passkey` is the stored password (hash or clear).
class TfrmJudge : public kit::TCustForm {
  Q_OBJECT
 public:
  explicit TfrmJudge(QWidget* parent = nullptr);

  std::string passkey;
  bool resultOk = false;
  int failures = 0;

  QLabel* Label1 = nullptr;
  QLineEdit* edtKey = nullptr;
  QPushButton* FlatButton1 = nullptr;

 public slots:
  void FlatButton1Click();
};

// Reads `password` and asks for it with TfrmJudge when it is not empty; true
// when the caller may go on (no password, or the right one was typed).
bool CheckManagementPassword(QWidget* owner);

}  // namespace tarrivo::monitor
