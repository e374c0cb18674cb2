#pragma once
// TMonitorDisplay: the painted face of the monitor's main window. It is a
// child that covers the borderless main window and:
//   - paints the full window (320 x 211) or the mini bar (200 x 23, or
//     322 x 42 with two lines) from the off-screen work bitmap;
//   - switches between them (ToggleMiniBar) and sizes the main window;
//   - reports the window buttons (press and release on the same button),
//     shows their hints, and lets the window be dragged by the caption strip,
//     snapping it to the screen edges and storing `xpos`, `ypos`;
//   - keeps the tray images and the display options (readskin).
// The main window fills state() with what the tick composed and calls the
// painting entry points; everything else happens here.

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "monitor/display/displayoptions.h"
#include "monitor/display/displaystate.h"
#include "monitor/display/painter.h"
#include "monitor/display/trayimages.h"

class QTimer;

namespace tarrivo::monitor {

class TMonitorDisplay : public QWidget {
  Q_OBJECT
 public:
  // A surface covering `window` (the main window, a top-level widget).
  explicit TMonitorDisplay(QWidget* window);
  ~TMonitorDisplay() override;

  DisplayState& state() { return state_; }
  const DisplayState& state() const { return state_; }
  const DisplayOptions& options() const { return options_; }
  TrayImageList& trayImages() { return trayImages_; }
  const TrayImageList& trayImages() const { return trayImages_; }
  const TMonitorPainter& painter() const { return painter_; }

  // --- Display options.
  // Reads the display options and the scale, creates "skin" and
  // "skin\default", reads the `Skin` key, builds the background of the full
  // window and applies the icon theme. The check marks of the mini bar
  // options in state() follow the stored values.
  void readskin();
  double SpeedMax() const { return options_.SpeedMax; }
  int TrayIconMode() const { return options_.TrayIcon; }
  void setTrayIconMode(int mode);   // writes `TrayIcon` of key Skin
  void setDisplayStyle(int style);  // writes `DispMsgStat`
  void setShowFlux(int mode);       // writes `ShowFlux`
  // Toggle the check marks and the mode (menu items AutoSize1, DoubleMinibar1).
  void AutoSizeClick();
  void DoubleMinibarClick();
  // The traffic-light image for (upload level, download level).
  int TrafficLightImage(int upLevel, int downLevel) const { return trayImages_.TrafficLightImage(upLevel, downLevel); }

  // --- Modes.
  bool MiniBarMode() const { return miniBarMode_; }
  // Sets the flag alone (the main window clears it before it asks for the
  // mini bar on connection).
  void setMiniBarMode(bool on) { miniBarMode_ = on; }
  // Switches between the full window and the mini bar; only while the main
  // window is visible.
  void ToggleMiniBar();
  // The client size of the current mode.
  QSize clientSize() const;
  // "Draw the watch panel": the first paint collapses the window to the
  // mini bar.
  void setDispWatch(bool on) { dispWatch_ = on; }

  // --- Painting entry points. Requests are gathered and painted once per
  // pass of the event loop, from the state as it is then, and only when it
  // differs from what was painted last; a hidden window is painted when it
  // is shown. `now` paints at once.
  void RePaintMiniStatus(bool now = false);
  void RepaintNumber(bool now = false);
  void RepaintSpeed(bool now = false);
  void RepaintMinSpeed(bool now = false);
  // Everything anew (texts, language or skin changed).
  void FormPaint();
  // Fills the state before a paint (the texts the tick composed).
  void setStateSource(std::function<void(DisplayState&)> source) { stateSource_ = std::move(source); }
  // How often the work bitmap was painted for a request (tests, benchmarks).
  int paintCount() const { return paintCount_; }

  // --- Controls of the full window (connection, user, password): placed in
  // the bottom row and hidden in the mini bar.
  void setControls(const std::vector<QWidget*>& controls);
  // The hint window for the buttons (the main window's, whose life the tick
  // counts); without one the display keeps its own, shown for 5 seconds.
  void setHintWindow(QLabel* hint);
  // The hint text of button b (0 to 13).
  void setHintProvider(std::function<QString(int)> provider) { hintProvider_ = std::move(provider); }

  // --- Geometry rules.
  // A window within 4 pixels of the left or top edge, or within 5 pixels of
  // the right or bottom edge, of `screen` moves onto that edge.
  static QPoint SnapToScreenEdges(const QRect& frame, const QRect& screen);
  // The mouse left the full window: collapses it when AutoSize1 is checked
  // and `globalPos` lies outside the client area.
  void CheckMouseLeave(QPoint globalPos);

 signals:
  // A window button was pressed and released (0 to 13).
  void buttonClicked(int button);
  void miniBarModeChanged(bool miniBar);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void applyClientSize();
  void setHot(int button);
  void showHint(int button, QPoint globalPos);
  void hideHint();
  enum Part { kNumberPart = 1, kSpeedPart = 2, kMiniPart = 4, kAllParts = 7 };
  void request(int parts, bool now, bool force);
  // Paints what was asked for when it changed; whether it did.
  bool flushPaint();
  void layoutControls();
  void snapWindow();
  void knowLastDialStatus();

  QWidget* window_;
  DisplayState state_;
  DisplayOptions options_;
  TMonitorPainter painter_;
  TrayImageList trayImages_;
  bool miniBarMode_ = false;
  bool dispWatch_ = false;
  bool firstPaint_ = true;
  bool lastDialStatusRead_ = false;
  bool snapping_ = false;
  std::vector<QPointer<QWidget>> controls_;
  QPointer<QLabel> hint_;
  std::unique_ptr<QLabel> ownHint_;
  QTimer* hintTimer_ = nullptr;
  std::function<QString(int)> hintProvider_;
  std::function<void(DisplayState&)> stateSource_;
  int pendingParts_ = 0;
  bool forcePaint_ = false;
  bool paintQueued_ = false;
  // What the work bitmap shows: the state and the mode it was painted for.
  DisplayState painted_;
  bool paintedValid_ = false;
  bool paintedMini_ = false;
  int paintCount_ = 0;
  int hot_ = -1;
  int pressed_ = -1;
  int hintButton_ = -1;
  // Dragging by the caption strip.
  bool dragging_ = false;
  QPoint pressGlobal_;
  QPoint pressWindowPos_;
};

}  // namespace tarrivo::monitor
