/*
 * Builds the shaped note popup that never takes the focus. The constructor loads the skin picture,
 * or draws a default one, cuts the window to the picture's non-transparent pixels and paints the
 * picture as the background. A press on the window or on its label closes it. ShowMessagePopup
 * keeps one popup in a static QPointer and reuses it while it exists: it sets the text, restarts
 * an optional single-shot close timer owned by the popup, and places the popup at the bottom right
 * of the primary screen. Because of WA_DeleteOnClose, any close destroys the popup, so the next
 * call builds a new one.
 */
#include "kit/msg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "platform/paths.h"

namespace tarrivo::kit {

namespace {
constexpr int kClientWidth = 198;
constexpr int kClientHeight = 107;
}  // namespace

QImage DefaultNotePicture() {
  QImage img(202, 111, QImage::Format_RGB32);
  // Fuchsia stays at the bottom-left pixel, because no shape reaches x 0 or the bottom row;
  // TransparentColorOf therefore picks fuchsia.
  img.fill(QColor(0xFF, 0x00, 0xFF));
  QPainter p(&img);
  // No antialiasing: blended edge pixels would not match the transparent
  // colour and would fringe the shaped window.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(QColor(0xFF, 0xFF, 0x00));
  // The shapes cover the same pixels as the system's RoundRect and Ellipse
  // with their exclusive right and bottom edges (a one-pixel pen adds one).
  auto box = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)); };
  p.drawRoundedRect(box(76, 5, kClientWidth - 5, kClientHeight - 5), 7.5, 7.5);
  // Example: box(55, 55, 75, 75) is the rectangle from (55,55) to (73,73), and the pen outline
  // widens it to pixels 55..74.
  p.drawEllipse(box(55, 55, 75, 75));
  p.drawEllipse(box(35, 45, 50, 60));
  p.drawEllipse(box(25, 30, 32, 37));
  return img;
}

QRgb TransparentColorOf(const QImage& picture) {
  if (picture.isNull()) return 0;
  // Alpha is masked off so that only RGB values are compared; a null picture answers 0.
  return picture.pixel(0, picture.height() - 1) & 0xFFFFFF;
}

QRegion RegionFromBitmap(const QImage& picture, QRgb transparent) {
  QRegion region;
  if (picture.isNull()) return region;
  // Converting first makes pixel() answer 32-bit RGB whatever format was loaded.
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb clear = transparent & 0xFFFFFF;
  const int w = img.width();
  const int h = img.height();
  for (int x = 0; x < w; ++x) {
    int y = 0;
    while (y < h) {
      while (y < h && (img.pixel(x, y) & 0xFFFFFF) == clear) ++y;
      if (y >= h) break;
      const int start = y;
      while (y < h && (img.pixel(x, y) & 0xFFFFFF) != clear) ++y;
      region ^= QRegion(x, start, 1, y - start);  // disjoint runs: xor joins them
    }
  }
  return region;
}

TfrmMsg::TfrmMsg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  // Together with WindowDoesNotAcceptFocus, showing the popup leaves the active window active.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("提醒"));
  setFixedSize(kClientWidth, kClientHeight);
  lblWarn = new QLabel(QStringLiteral("Message"), this);
  lblWarn->setObjectName(QStringLiteral("lblWarn"));
  lblWarn->setGeometry(82, 16, 111, 84);
  lblWarn->setWordWrap(true);
  lblWarn->setTextFormat(Qt::PlainText);
  lblWarn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblWarn->setAttribute(Qt::WA_TranslucentBackground);
  // The filter makes a press on the label close the popup too, as the label covers most of the
  // note.
  lblWarn->installEventFilter(this);
  FormCreate();
}

void TfrmMsg::FormCreate() {
  const QString skin = QString::fromStdString(platform::resolvePath("skin\\notes.bmp"));
  // A damaged or unreadable skin file counts as missing.
  if (!picture_.load(skin) || picture_.isNull()) picture_ = DefaultNotePicture();
  // The picture is painted and later searched for its transparent colour in this one format.
  picture_ = picture_.convertToFormat(QImage::Format_RGB32);
  region_ = RegionFromBitmap(picture_, TransparentColorOf(picture_));
  // A picture that is transparent everywhere leaves the window unshaped instead of cut to nothing.
  if (region_.isEmpty())
    clearMask();
  else
    setMask(region_);
}

void TfrmMsg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(QPoint(0, 0), picture_);
}

void TfrmMsg::mousePressEvent(QMouseEvent*) { close(); }

bool TfrmMsg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lblWarn && e->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

namespace {
QPointer<TfrmMsg>& popupSlot() {
  static QPointer<TfrmMsg> popup;
  return popup;
}
}  // namespace

bool ShowMessagePopup(const QString& text, int closeAfterMs) {
  static bool inProgress = false;
  // A nested call made while this one runs answers false and changes nothing.
  if (inProgress) return false;
  inProgress = true;
  QPointer<TfrmMsg>& popup = popupSlot();
  const QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 800, 600);
  if (!popup) {
    popup = new TfrmMsg(nullptr);
    // The first placement is just below the screen; the move further down places the popup on
    // every call.
    popup->move(screen.x() + screen.width() - popup->width(), screen.y() + screen.height());
  }
  popup->lblWarn->setText(text);
  // The timer is a child of the popup, so it is destroyed with the popup and a new popup starts
  // with none.
  if (!popup->closeTimer) {
    popup->closeTimer = new QTimer(popup);
    popup->closeTimer->setSingleShot(true);
    QObject::connect(popup->closeTimer, &QTimer::timeout, popup, &QWidget::close);
  }
  popup->closeTimer->stop();
  // Stopping first restarts the countdown on each show; with 0 or less the popup stays until it is
  // clicked or closed.
  if (closeAfterMs > 0) popup->closeTimer->start(closeAfterMs);
  // Example: on a 1920 x 1080 screen the popup goes to (1717, 943).
  popup->move(screen.x() + screen.width() - popup->width() - 5, screen.y() + screen.height() - popup->height() - 30);
  popup->show();
  inProgress = false;
  return true;
}

// The QPointer reads null once the popup has been deleted on close.
TfrmMsg* MessagePopup() { return popupSlot(); }

void CloseMessagePopup() {
  if (TfrmMsg* p = popupSlot()) p->close();
}

}  // namespace tarrivo::kit
