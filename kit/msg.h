#pragma once
// The message popup: a shaped note near the task bar that never takes the
// focus (ShowMessagePopup), and the window region made from a picture.

#include <QImage>
#include <QRegion>
#include <QWidget>

class QLabel;
class QTimer;

namespace tarrivo::kit {

class TfrmMsg : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmMsg(QWidget* parent = nullptr);

  QLabel* lblWarn = nullptr;
  const QImage& picture() const { return picture_; }
  // The region the window is cut to; empty when it is not shaped.
  QRegion windowRegion() const { return region_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormCreate();
  QImage picture_;
  QRegion region_;

 public:
  QTimer* closeTimer = nullptr;  // the close after a time, when asked for
};

// The picture drawn when "skin\notes.bmp" is missing: 202 x 111, fuchsia
// (the transparent colour) around a yellow rounded note and a thought bubble.
QImage DefaultNotePicture();

// A bitmap's transparent colour: the colour of its bottom-left pixel.
QRgb TransparentColorOf(const QImage& picture);

// The window region of a picture: every vertical run of pixels that differ
// from `transparent`, column by column (a run reaching the bottom edge ends
// there). Empty when the whole picture is transparent.
QRegion RegionFromBitmap(const QImage& picture, QRgb transparent);

// Shows `text` in the popup without taking the focus from the active window:
// created once (owned by the application), then placed at the bottom right
// of the screen (left = screen width - width - 5, top = screen height -
// height - 30). A call made while one is still in progress is ignored and
// answers false. GUI thread only. With `closeAfterMs` above 0 the popup
// closes itself that long after this call (unless shown again meanwhile),
// so that a notice does not keep covering the window it is about.
bool ShowMessagePopup(const QString& text, int closeAfterMs = 0);

// The popup while it exists (it closes itself on a click), else null.
TfrmMsg* MessagePopup();
// Closes the popup when it exists.
void CloseMessagePopup();

}  // namespace tarrivo::kit
