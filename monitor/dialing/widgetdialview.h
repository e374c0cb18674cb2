#pragma once
// The dial view over the main window's widgets: CBIsp (items show the
// connection; the item data, when set, holds the full connection name),
// cbxDialUserName, edtPassword and the menu item checkDialTime1. The dial
// log and the mini bar hint belong to the window's painting; the window
// gives functions for them.

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "monitor/dialing/dialview.h"

class QAction;
class QComboBox;
class QLineEdit;
class QWidget;

namespace tarrivo::monitor {

class TDialer;

class WidgetDialView : public QObject, public DialView {
  Q_OBJECT
 public:
  // `window` owns the message boxes and carries the caption.
  WidgetDialView(QWidget* window, QComboBox* cbIsp, QComboBox* cbxDialUserName, QLineEdit* edtPassword,
                 QAction* checkDialTime1);

  std::function<void(const std::string&)> dialLog;  // replaces the dial log
  std::function<void()> hideHint;                   // hides the mini bar hint

  // Connects the user's actions to the dialer (null detaches it, before the
  // dialer goes): Return in edtPassword dials;
  // opening the lists of CBIsp and cbxDialUserName and choosing or typing a
  // user run their handlers. (CBIsp's selection change stays with the
  // window, which runs CBIspChange.)
  void attach(TDialer* dialer);

  // --- DialView.
  int IspCount() const override;
  std::string IspText(int index) const override;
  std::string IspName(int index) const override;
  int IspIndex() const override;
  void SetIspIndex(int index) override;
  std::string ConnectionName() const override;
  std::string DialUserName() const override;
  void SetDialUserName(const std::string& name) override;
  void SetDialUserList(const std::vector<std::string>& names) override;
  std::string Password() const override;
  void SetPassword(const std::string& password) override;
  bool CheckDialTime() const override;
  bool ConfirmOkCancel(const std::string& caption, const std::string& text) override;
  void SetDialLog(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  void HideMiniBarHint() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QPointer<QComboBox> cbIsp_;
  QPointer<QComboBox> user_;
  QPointer<QLineEdit> password_;
  QPointer<QAction> checkDialTime_;
  TDialer* dialer_ = nullptr;
  bool attached_ = false;
};

}  // namespace tarrivo::monitor
