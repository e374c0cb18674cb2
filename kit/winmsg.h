#pragma once
// Window messages between the programs of the suite (FindWindowA /
// PostMessageA). A window that other programs must reach registers its class
// name; the name is published as a local socket in the runtime directory,
// named by the lower-cased class, so only processes of the same user and the
// same program directory meet. A post to a window of the same process is
// delivered in-process. Either way the message arrives later, on the thread
// of the receiving window (the GUI thread), like a posted message.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarrivo::kit {

using UINT = std::uint32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;

// --- Message numbers used by the suite.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;  // 513
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;  // 516
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_USER = 0x0400;  // 1024

// System commands (wParam of WM_SYSCOMMAND).
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// Messages that cross programs, all with zero parameters.
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 100;            // 1124, tray icon callback
inline constexpr UINT WM_SHOWMAINWINDOW = WM_USER + 300;        // 1324 -> "TMainform"
inline constexpr UINT WM_DETAILVIEW_FIRST = WM_USER + 301;      // 1325 -> "TFrmDetail"
inline constexpr UINT WM_DETAILVIEW_LAST = WM_USER + 307;       // 1331 -> "TFrmDetail"
inline constexpr UINT WM_SETTINGSSAVED = WM_USER + 400;         // 1424 -> "TMainform"
inline constexpr UINT WM_POPVANE_NOTIFY = 1524;                 // -> "TfrmPopvanes"
inline constexpr UINT WM_POPVANE_CLOSE = 1525;                  // -> "TfrmPopvanes"
inline constexpr UINT WM_MAIL_CHECKNOW = 1625;                  // -> "TfrmCheckMail"
inline constexpr UINT WM_MAIL_CLOSE = 1626;                     // -> "TfrmCheckMail"
inline constexpr UINT WM_MAIL_SETTINGSCHANGED = WM_USER + 603;  // 1627 -> "TfrmCheckMail"
inline constexpr UINT WM_CLOSECLOCK = 1725;                     // -> "TfrmWorldTimer"
inline constexpr UINT WM_CURRENTVALUE = 1824;                   // -> "TfrmTimer"

// Window classes the programs look each other up by.
inline constexpr const char* kClassMainForm = "TMainform";         // monitor
inline constexpr const char* kClassDetail = "TFrmDetail";          // history browser
inline constexpr const char* kClassWorldTimer = "TfrmWorldTimer";  // clock window
inline constexpr const char* kClassSetting = "TFrmSetting";        // configuration program
inline constexpr const char* kClassDownPlan = "TfrmDownPlan";      // web page catcher
inline constexpr const char* kClassTinyTimer = "TfrmTimer";        // outside tiny window
inline constexpr const char* kClassCheckMail = "TfrmCheckMail";    // outside mail checker
inline constexpr const char* kClassPopvanes = "TfrmPopvanes";      // outside popup cleaner

// A window message as it arrives.
struct WindowMessage {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The receiving end of one window: every window that takes messages owns one
// (TCustForm does so itself). It lives on the GUI thread. `registerClass`
// makes it findable under a class name by this and the other programs.
class MessageEndpoint : public QObject {
  Q_OBJECT
 public:
  explicit MessageEndpoint(QObject* parent = nullptr);
  ~MessageEndpoint() override;

  // Publishes the endpoint under `className` (compared without case). The
  // endpoint is always reachable in this process under the name; the answer
  // is false when it could not be published to the other programs (another
  // live program holds the name, or the runtime directory is unusable).
  bool registerClass(const QString& className);
  void unregisterClass();
  QString className() const { return className_; }
  bool isPublished() const;

  // Process-wide identity used by HWND.
  std::uint64_t id() const { return id_; }

  // Hands a message to the receiver at once (used by the bus on this thread).
  void deliver(const WindowMessage& message);

 signals:
  void messageReceived(quint32 msg, quint64 wParam, qint64 lParam);

 private:
  Q_INVOKABLE void deliverQueued(quint32 msg, quint64 wParam, qint64 lParam);

  class Listener;
  std::uint64_t id_;
  QString className_;
  Listener* listener_ = nullptr;  // child QObject, present while published
  friend class Bus;
};

class HWND;
// The window registered under `className` (compared without case): first a
// window of this process, else one published by another program. Null when
// there is none. `windowName` is accepted for symmetry and ignored.
HWND FindWindowA(std::string_view className, std::string_view windowName = {});

// A window handle: a window of this process (an endpoint) or a window that
// another program published under a class name. Null when nothing was found.
class HWND {
 public:
  HWND() = default;
  explicit HWND(const MessageEndpoint* endpoint);
  static HWND ofClass(std::string_view className);  // a published (possibly remote) class

  explicit operator bool() const { return endpointId_ != 0 || !className_.empty(); }
  bool isNull() const { return !static_cast<bool>(*this); }
  // The lower-cased class name ("" for an unregistered window of this process).
  const std::string& className() const { return className_; }
  std::uint64_t endpointId() const { return endpointId_; }
  bool operator==(const HWND& other) const = default;

 private:
  friend HWND FindWindowA(std::string_view className, std::string_view windowName);
  std::uint64_t endpointId_ = 0;
  std::string className_;
};

// Posts a message; returns at once. True when the message was handed to the
// window's queue; a null handle or a window that no longer exists makes it a
// no-op that answers false. Safe from any thread.
bool PostMessageA(const HWND& window, UINT msg, WPARAM wParam, LPARAM lParam);
// Shorthand: FindWindowA(className) then PostMessageA.
bool PostMessageA(std::string_view className, UINT msg, WPARAM wParam, LPARAM lParam);

// Lower-cases an ASCII class name (class names compare without case).
std::string normalizeClassName(std::string_view className);

// The local socket a class is published at (in the runtime directory);
// empty when the runtime directory is unusable.
QString windowSocketPath(std::string_view className);

}  // namespace tarrivo::kit
