#pragma once
// TCustForm: the skinned base of the suite's windows. The window has no
// system frame; it paints its own caption (a gradient with an embossed title
// and three painted buttons) and frame, handles the caption buttons and
// double clicks itself, takes window messages (posted by other programs, the
// tray icon and hot keys) through WndProc, and offers a tray icon.
//
// Derived windows put their controls on Client(), whose coordinates are the
// client coordinates of the form layout (0, 0 is the top left below the caption).
//
// Geometry, in window coordinates: the caption band is kCaptionHeight + 5
// rows; the client area starts at (kFrame, ClientTop) and leaves kFrame at
// the right and bottom. R = ClientWidth() - kBorder is the right edge the
// caption buttons hang from: close at [R-18, R], maximize at,
// minimize at [R-60, R-39] (maximize wins at R-39), all within the caption
// height.

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "kit/winmsg.h"

class QEventLoop;

namespace tarrivo::kit {

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TCustForm : public QWidget {
  Q_OBJECT
 public:
  enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
  enum class CaptionHit { None, Caption, Close, Maximize, Minimize };

  // System metrics the painting follows.
  static constexpr int kCaptionHeight = 20;  // SM_CYCAPTION
  static constexpr int kBorder = 1;          // SM_CXBORDER, SM_CYBORDER
  static constexpr int kMenuHeight = 19;     // SM_CYMENU: the title starts right of it
  static constexpr int kButtonSize = 18;
  static constexpr int kButtonGap = 3;
  static constexpr int kFrame = 4;  // frame around the client area
  static constexpr int kClientTop = kCaptionHeight + 5;
  static constexpr UINT kTrayId = 1;

  explicit TCustForm(TFormBorderStyle borderStyle = bsSizeable, QWidget* parent = nullptr);
  ~TCustForm() override;

  // --- Client area.
  QWidget* Client() const { return client_; }
  void setClientSize(int width, int height);
  int ClientWidth() const { return width() - 2 * kFrame; }
  int ClientHeight() const { return height() - kClientTop - kFrame; }

  // --- State.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  // The window's own record of maximized (toggled by its caption only).
  bool isMaximizedByCaption() const { return maximized_; }
  bool isCaptionActive() const { return active_; }
  // Whether maximize and minimize exist for this border style.
  bool hasSizeButtons() const;

  // --- Caption geometry (window coordinates).
  CaptionHit captionHitTest(QPoint pos) const;
  QRect captionButtonRect(CaptionHit button) const;
  // The caption font: bold 11 point, "隶书" under code page 936, else
  // "Comic Sans MS", followed by installed faces of the same role.
  static QFont captionFont();

  // --- Window messages. Handle() reaches this window in-process; after
  // registerWindowClass the other programs find it by class name (default:
  // the class name of the derived window, without namespace).
  HWND Handle() const { return HWND(endpoint_); }
  MessageEndpoint* endpoint() const { return endpoint_; }
  bool registerWindowClass(const QString& className = {});

  // --- Tray icon (id 1, callback WM_TRAYNOTIFY, the application's icon).
  // Addtray answers false when the icon cannot be added; the window then
  // keeps its task bar button so it stays reachable. With a tray present the
  // window becomes a tool window (no task bar button).
  bool Addtray(const QString& tip);
  bool removetray();
  bool modifyTray(const QString& tip);
  bool modifyTray(const QString& tip, const QIcon& icon);
  bool hasTray() const { return tray_; }

  // Shows the window restored and in front (a left click on the tray icon).
  virtual void RestoreCustForm();
  // A right click on the tray icon; empty here, derived windows show menus.
  virtual void showIconPopupMenu();

  // --- Modal use.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // A non-zero result closes a modal window, as a dialog button does.
  void setModalResult(int result);

  // --- Client painting (the web page catcher): the form paints the client
  // background and every label and image placed directly on Client() itself.
  void setClientPainting(bool on);
  bool clientPainting() const { return clientPainting_; }

  // The caption as drawn now (for reviews and tests).
  QImage renderCaption() const;

 signals:
  void closed();

 protected:
  // Every message that reaches the window. Handles WM_CLOSE, WM_SYSCOMMAND
  // and the tray callback; derived windows override and call it for the rest.
  virtual void WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // SC_CLOSE, SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE.
  virtual void sysCommand(UINT command);

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  class ClientArea;
  friend class ClientArea;
  void rebuildBitmaps() const;
  void layoutClient();
  void toggleMaximized(bool byDoubleClick);
  void paintCaption(QPainter& p) const;
  void trayCallback(LPARAM mouse);
  Qt::Edges resizeEdgesAt(QPoint pos) const;

  TFormBorderStyle borderStyle_;
  QWidget* client_ = nullptr;  // a ClientArea
  MessageEndpoint* endpoint_ = nullptr;
  bool maximized_ = false;
  bool tray_ = false;
  bool inTrayUpdate_ = false;
  bool inTrayCallback_ = false;
  bool active_ = false;
  bool clientPainting_ = false;
  int modalResult_ = mrNone;
  QPointer<QEventLoop> modalLoop_;

  mutable QImage captionBackground_;
  mutable QImage innerStrip_;
  mutable QImage thinStrip_;
  mutable QImage clientBackground_;
  QImage closeGlyph_;
  QImage maximizeGlyph_;
  QImage minimizeGlyph_;

  // Caption dragging.
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressPos_;
  QPoint pressGlobal_;
  QPoint pressWindowPos_;
};

}  // namespace tarrivo::kit

namespace tarrivo::kit {
// Centres `window` on `owner`; without one on the active window, else on the
// primary screen.
void CenterWindow(QWidget* window, QWidget* owner);
}  // namespace tarrivo::kit
