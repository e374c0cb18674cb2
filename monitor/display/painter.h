#pragma once
// The off-screen painting of the monitor's window: the background bitmap
// (the skin, drawn by code), the work bitmap the panels are drawn into and
// which is copied to the window, and the button images.
//
// Full window, client 320 x 211: the caption strip (top 20 rows) with the
// title and the four strip buttons, the row of window buttons (y 24 to 52),
// the number panel (totals column, phone and net lines, account key), the
// speed panel (address line, two area graphs, speeds) and the status line.
// Mini bar: one line (200 x 23) or two lines (322 x 42).

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

#include "monitor/display/displaystate.h"
#include "monitor/display/drawing.h"

class QPainter;

namespace tarrivo::monitor {

inline constexpr int kFullWidth = 320;
inline constexpr int kFullHeight = 211;
inline constexpr int kBackgroundHeight = 212;
inline constexpr QSize kMiniOneLine{200, 23};
inline constexpr QSize kMiniTwoLines{322, 42};
// The window is painted with this see-through colour outside its frame.
inline constexpr QRgb kWindowTransparent = 0xFFFF00FF;

// Window buttons: 0 to 9 in the button row of the full window, 10 to 13 in
// the caption strip (menu, hide, mini bar, exit).
inline constexpr int kButtonCount = 14;
inline constexpr int kMenuButton = 10;
inline constexpr int kHideButton = 11;
inline constexpr int kMiniBarButton = 12;
inline constexpr int kExitButton = 13;

// The area of button `b` on a client of `client` size; an empty rectangle
// when the button does not exist in that mode (the row buttons in the mini
// bar). On the two-line mini bar the strip buttons 11 to 13 sit on line 2,
// beside the small speed graph.
QRect ButtonRect(int button, QSize client, bool miniBar);
// The button under `pos`, -1 when none.
int ButtonAt(QPoint pos, QSize client, bool miniBar);
// The caption strip hit that lets the window be dragged: the top 20 rows,
// from 13 pixels from the left to 44 from the right.
bool InDragArea(QPoint pos, int clientWidth);
// The part of the caption strip whose double click switches the mini bar:
// the top 20 rows, from 23 pixels from the left to 40 from the right.
bool InDoubleClickArea(QPoint pos, int clientWidth);

// What the mini bar writes, each text cut to the room it has: line 1 at
// (20, 4) up to the buttons, the small speed graph or the right-hand text,
// that right-hand text ending at x 228 (two-line bar online), and line 2 at
// (5, 24) up to the buttons of the two-line bar.
struct MiniBarLines {
  QString line1, line1Right, line2;
  int line1Room = 0;  // pixels line 1 may take
  int line2Room = 0;  // pixels line 2 may take
  QFont font1, font2;
};
// `widths`: measures kept between calls (none: measured anew).
MiniBarLines LayOutMiniBar(const DisplayState& s, QSize client, bool showButtons, const QFont& panelFont,
                           TextWidths* widths = nullptr);

class TMonitorPainter {
 public:
  TMonitorPainter();

  // Draws the background of the full window and the button images.
  void BuildBackground(const DisplayState& s);
  const QImage& background() const { return background_; }
  // The work bitmap (322 x 212); only the client-sized top left is shown.
  const QImage& work() const { return work_; }
  // The button image `b` (normal, hot = under the mouse, down = pressed).
  QImage ButtonImage(int b, bool hot, bool down) const;
  // The 41 x 13 bitmap with the three strip button images (hide, mini bar,
  // exit).
  const QImage& captionButtons() const { return captionButtons_; }

  // Full window: everything from the background, then both panels.
  void PaintFull(const DisplayState& s);
  // Restores the top `rows` rows of the work bitmap from the background.
  void RestoreTop(int rows);
  // The number panel (online form, or the offline form RepaintNumber1offline).
  void RepaintNumber(const DisplayState& s);
  void RepaintNumber1offline(const DisplayState& s);
  // The speed panel: address line, the two area graphs, the speeds.
  void RepaintSpeed(const DisplayState& s);
  // The mini bar of `client` size (height at most 46).
  void RePaintMiniStatus(const DisplayState& s, QSize client, bool showButtons);
  // The small speed graph of the mini bar.
  void RepaintMinSpeed(const DisplayState& s, bool twoLine);
  // Draws button `b` in the given look onto the work bitmap.
  void PaintButton(int b, QSize client, bool miniBar, bool hot, bool down);

  // The fonts and colours the panels use (set while building the background).
  const QFont& panelFont() const { return panelFont_; }
  QColor panelTextColor() const { return panelTextColor_; }

 private:
  void restore(const QRect& r);
  void paintNumberPanel(const DisplayState& s, const std::function<void(QPainter&)>& lines);
  void buildButtons();
  // The parts of the mini bar that never change: the ground, the frame, the
  // buttons and the box of the small speed graph; built once per look.
  const QImage& miniBase(QSize size, bool stripButtons, int graphBox);
  void paintMinSpeedBox(QPainter& p, bool twoLine) const;
  void paintMinSpeedGraph(QPainter& p, const DisplayState& s, bool twoLine) const;

  QImage background_;
  QImage work_;
  QImage captionButtons_;
  std::array<QImage, kButtonCount> buttons_{};
  QFont panelFont_;
  QColor panelTextColor_;
  bool chinese_ = true;
  // The mini bar's texts measured once while they stay the same.
  mutable TextWidths miniWidths_;
  QImage miniBase_;
  QSize miniBaseSize_;
  bool miniBaseButtons_ = false;
  int miniBaseGraph_ = -1;
};

// The x of history entry i (1..59) in the speed panel: 105 + 195 - i*195/61
// with the fraction dropped.
int SpeedGraphX(int i);
// Its height: value * 13 / SpeedMax with the fraction dropped (0..13).
int SpeedGraphHeight(double value, double speedMax);

}  // namespace tarrivo::monitor
