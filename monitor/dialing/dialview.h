#pragma once
// What the dial and hang-up commands need of the main window's controls
// (the connection box CBIsp, the user box cbxDialUserName, the password edit
// edtPassword, the "Check the Dial Timer" menu item) and of the LAN window.
// The main window hands its widgets over through WidgetDialView; tests can
// use the same adapter over plain widgets.

#include <string>
#include <vector>

namespace tarrivo::monitor {

class DialView {
 public:
  virtual ~DialView() = default;

  // --- CBIsp.
  virtual int IspCount() const = 0;
  // The shown text of item `index` and the connection name it stands for
  // (the name keeps "[@EnterNet]" where the shown text drops it).
  virtual std::string IspText(int index) const = 0;
  virtual std::string IspName(int index) const = 0;
  virtual int IspIndex() const = 0;
  // Selects an item without running the change handler.
  virtual void SetIspIndex(int index) = 0;
  // The connection name of the selection, trimmed.
  virtual std::string ConnectionName() const = 0;

  // --- cbxDialUserName and edtPassword.
  virtual std::string DialUserName() const = 0;
  virtual void SetDialUserName(const std::string& name) = 0;
  virtual void SetDialUserList(const std::vector<std::string>& names) = 0;
  virtual std::string Password() const = 0;
  virtual void SetPassword(const std::string& password) = 0;

  // --- The main window.
  // The check mark of the menu item checkDialTime1.
  virtual bool CheckDialTime() const = 0;
  // A message box with OK and Cancel and the stop icon, owned by the main
  // window; true for OK.
  virtual bool ConfirmOkCancel(const std::string& caption, const std::string& text) = 0;
  // Replaces the dial log of the main window.
  virtual void SetDialLog(const std::string& text) = 0;
  // The main window's caption.
  virtual void SetCaption(const std::string& text) = 0;
  virtual void HideMiniBarHint() = 0;
};

// The LAN window as the dial and hang-up commands use it.
class DialLan {
 public:
  virtual ~DialLan() = default;
  // Client side: "online" / "offline" to the dial server; false (nothing
  // sent) when the client socket has no connection.
  virtual bool SendOnline() = 0;
  virtual bool SendOffline() = 0;
  // Server side, to every client (nothing while the server socket is
  // inactive): someone is dialing already / the dial-time windows refused.
  virtual void SendOtherUser() = 0;
  virtual void SendPlanOvertime() = 0;
  // The text at the end of the main window's status line.
  virtual void SetStatusText(const std::string& text) = 0;
};

}  // namespace tarrivo::monitor
