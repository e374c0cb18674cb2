/*
 * Builds the tray icon's image list: sixteen design-time pictures drawn with QPainter, then the 36
 * traffic-light images, all 32 x 32 on a silver ground. The constructor stores every image in
 * images_, keeps a copy in builtin_ and records where each traffic light landed in lightIndex_,
 * keyed by (up, down). icon() turns images into icons on demand and caches them in icons_.
 * ApplyIconTheme first restores builtin_ and clears that cache, then replaces images by index from
 * a theme directory, so one theme never builds on another.
 */
#include "monitor/display/trayimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

#include "core/text/pub.h"
#include "monitor/display/drawing.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace {

QImage silverImage() {
  // RGB32 carries no alpha, so transparency comes only from the silver colour that icon() later
  // treats as see-through.
  QImage img(kTrayImageSize, kTrayImageSize, QImage::Format_RGB32);
  img.fill(QColor(0xC0, 0xC0, 0xC0));
  return img;
}

// The modem box most images share: a dark body with two lamps.
void drawModem(QPainter& p, const QColor& leftLamp, const QColor& rightLamp) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
  // The gradient spans the body's own height (y 11.5 to 24.5), light at the top and dark at the
  // bottom.
  QLinearGradient body(0, 11, 0, 25);
  body.setColorAt(0, QColor(0x70, 0x78, 0x88));
  body.setColorAt(1, QColor(0x30, 0x34, 0x40));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(3.5, 11.5, 25, 13), 3, 3);
  // Feet and the front slit.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x20, 0x20));
  p.drawRect(QRectF(6, 24.5, 4, 2));
  p.drawRect(QRectF(22, 24.5, 4, 2));
  p.setBrush(QColor(0x9A, 0xA4, 0xB4));
  p.drawRect(QRectF(7, 14, 18, 1.5));
  // The lamps.
  p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
  p.setBrush(leftLamp);
  p.drawEllipse(QPointF(11, 19.5), 3.2, 3.2);
  p.setBrush(rightLamp);
  p.drawEllipse(QPointF(21, 19.5), 3.2, 3.2);
}

// The lamp colours for the modem images; off is a dark grey so an unlit lamp still shows on
// silver.
const QColor kLampOff(0x40, 0x40, 0x40);
const QColor kLampGreen(0x00, 0xE0, 0x30);
const QColor kLampYellow(0xFF, 0xE0, 0x00);
const QColor kLampRed(0xFF, 0x20, 0x20);

void drawHandset(QPainter& p, const QColor& color) {
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  // A telephone receiver lying on its back.
  path.moveTo(4, 22);
  // The outer curve runs from the left foot at x 4 to the right foot at x 28, and the inner curve
  // between x 11 and 21 cuts the hollow between the two ends.
  path.cubicTo(4, 14, 28, 14, 28, 22);
  path.lineTo(28, 25);
  path.lineTo(21, 25);
  path.lineTo(21, 22);
  path.cubicTo(18, 20, 14, 20, 11, 22);
  path.lineTo(11, 25);
  path.lineTo(4, 25);
  path.closeSubpath();
  p.setPen(QPen(QColor(0x10, 0x10, 0x30), 1.2));
  p.setBrush(color);
  p.drawPath(path);
}

// A ring in the given colour with a gold key across it: the bow centred at (11, 16), the shaft out
// to x 26, two teeth below it, and a hole in the ring's colour so the bow looks pierced.
void drawKey(QPainter& p, const QColor& ring) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x10, 0x20, 0x60), 1.2));
  p.setBrush(ring);
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setPen(QPen(QColor(0x60, 0x40, 0x00), 1));
  p.setBrush(QColor(0xFF, 0xD0, 0x30));
  p.drawEllipse(QPointF(11, 16), 5, 5);
  p.drawRect(QRectF(15, 14.5, 11, 3));
  p.drawRect(QRectF(21, 17.5, 2, 3));
  p.drawRect(QRectF(24, 17.5, 2, 4));
  p.setBrush(ring);
  p.drawEllipse(QPointF(10, 16), 1.6, 1.6);
}

}  // namespace

QImage TrayImageList::BuildTrafficLight(int upLevel, int downLevel) {
  upLevel = std::clamp(upLevel, 0, 5);
  downLevel = std::clamp(downLevel, 0, 5);
  QImage img = silverImage();
  QPainter p(&img);
  // Antialiasing stays off here so the outline and bars land on whole pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(0xFF, 0x00, 0x00), 1));
  p.setBrush(QBrush(QColor(0x00, 0x00, 0xFF), Qt::CrossPattern));
  // Rectangle(2, 2, 31, 31): the outline covers x and y 2 to 30.
  p.drawRect(QRect(2, 2, 28, 28));
  auto bar = [&](int left, int right, int level, const QColor& c) {
    // Each level adds 5 rows and the bar always ends above row 28. Level 0 gives top 30, so
    // nothing is drawn. Level 2 gives top 20, rows 20 to 27. Level 5 gives top 5, a bar 23 rows
    // high.
    const int top = 30 - 5 * level;
    if (top < 28) p.fillRect(QRect(left, top, right - left, 28 - top), c);
  };
  // Upload is the left (yellow) bar and download the right (green) one.
  bar(4, 15, upLevel, QColor(0xFF, 0xFF, 0x00));
  bar(18, 29, downLevel, QColor(0x00, 0xFF, 0x00));
  return img;
}

QImage TrayImageList::BuildDesignImage(int index) {
  QImage img = silverImage();
  QPainter p(&img);
  switch (index) {
    case 0:  // idle, offline
      drawModem(p, kLampOff, kLampOff);
      break;
    case 1:  // connected, nothing received this tick
    case 9:
      drawModem(p, kLampGreen, kLampOff);
      break;
    case 2:  // connected, data received
    case 10:
      drawModem(p, kLampGreen, kLampYellow);
      break;
    case 3: {  // idle warning
      drawModem(p, kLampRed, kLampOff);
      QPainterPath tri;
      tri.moveTo(16, 1);
      tri.lineTo(25, 11);
      tri.lineTo(7, 11);
      tri.closeSubpath();
      p.setPen(QPen(QColor(0x60, 0x20, 0x00), 1));
      p.setBrush(QColor(0xFF, 0x90, 0x00));
      p.drawPath(tri);
      p.setPen(QPen(Qt::black, 1.6));
      p.drawLine(QPointF(16, 4.5), QPointF(16, 8));
      p.drawPoint(QPointF(16, 9.8));
      break;
    }
    case 4:  // dialing
      drawHandset(p, QColor(0x20, 0x60, 0xE0));
      break;
    case 5:  // authenticating
      drawKey(p, QColor(0x30, 0x70, 0xD0));
      break;
    case 6:  // authentication states
      drawKey(p, QColor(0x20, 0xA0, 0x50));
      break;
    case 7: {  // keep-alive: a globe with a circling arrow
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(QColor(0x10, 0x30, 0x70), 1.2));
      p.setBrush(QColor(0x40, 0x90, 0xF0));
      p.drawEllipse(QPointF(16, 16), 11, 11);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0xE0, 0xF0, 0xFF), 1));
      p.drawEllipse(QPointF(16, 16), 5, 11);
      p.drawLine(QPointF(5, 16), QPointF(27, 16));
      p.setPen(QPen(QColor(0x00, 0xB0, 0x30), 2.4));
      // Angles are in sixteenths of a degree: the arc starts at 30 degrees and sweeps 240 degrees
      // counter-clockwise, leaving the gap where the arrow head sits.
      p.drawArc(QRectF(2, 2, 28, 28), 30 * 16, 240 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x00, 0xB0, 0x30));
      QPainterPath head;
      head.moveTo(28, 5);
      head.lineTo(29, 13);
      head.lineTo(21, 10);
      head.closeSubpath();
      p.drawPath(head);
      break;
    }
    case 8: {  // offline with a cross (spare)
      drawModem(p, kLampOff, kLampOff);
      p.setPen(QPen(kLampRed, 3));
      p.drawLine(QPointF(8, 3), QPointF(24, 29));
      p.drawLine(QPointF(24, 3), QPointF(8, 29));
      break;
    }
    default:
      // Any index outside 0 to 15 falls through to a plain silver image.
      if (index >= 11 && index <= 15) {
        // Dialing animation: the receiver with 1 to 5 dots sounding.
        drawHandset(p, QColor(0x20, 0x60, 0xE0));
        p.setPen(Qt::NoPen);
        // Example: index 13 gives 3 red dots followed by 2 grey ones, at x 6, 11, 16, 21 and 26.
        const int dots = index - 10;
        for (int d = 0; d < 5; ++d) {
          p.setBrush(d < dots ? QColor(0xFF, 0x30, 0x30) : QColor(0x90, 0x90, 0x90));
          p.drawEllipse(QPointF(6 + d * 5, 8), 2, 2);
        }
      }
      break;
  }
  return img;
}

TrayImageList::TrayImageList() {
  // Design images go first so that their list index equals their design index; the traffic lights
  // then take indexes 16 to 51.
  for (int i = 0; i < kDesignImageCount; ++i) images_.push_back(BuildDesignImage(i));
  for (int up = 0; up < 6; ++up)
    for (int down = 0; down < 6; ++down) {
      // count() before the push is the index the new image will get. Example: up 2, down 3 gives
      // 16 + 2 * 6 + 3 = 31.
      lightIndex_[static_cast<std::size_t>(up)][static_cast<std::size_t>(down)] = count();
      images_.push_back(BuildTrafficLight(up, down));
    }
  // This copy is what ApplyIconTheme restores before each theme, so built-in images can always
  // come back.
  builtin_ = images_;
}

QImage TrayImageList::image(int index) const {
  // Out of range gives a null image, and icon() turns that into an empty icon.
  if (index < 0 || index >= count()) return {};
  return images_[static_cast<std::size_t>(index)];
}

QIcon TrayImageList::icon(int index) const {
  const QImage img = image(index);
  if (img.isNull()) return {};
  const auto i = static_cast<std::size_t>(index);
  // The cache is sized lazily to the image count; after ApplyIconTheme clears it, this rebuilds it
  // with every slot empty.
  if (icons_.size() != images_.size()) icons_.assign(images_.size(), QIcon());
  // Each icon is made once per index and reused by every later call until the cache is cleared.
  if (icons_[i].isNull()) icons_[i] = QIcon(QPixmap::fromImage(WithTransparentColor(img, kSilver)));
  return icons_[i];
}

int TrayImageList::TrafficLightImage(int upLevel, int downLevel) const {
  return lightIndex_[static_cast<std::size_t>(std::clamp(upLevel, 0, 5))]
                    [static_cast<std::size_t>(std::clamp(downLevel, 0, 5))];
}

int TrayImageList::ApplyIconTheme(const std::string& theme) {
  // Resetting comes first, so every early return below leaves the built-in images in place and
  // drops the icons made from the old ones.
  images_ = builtin_;
  icons_.clear();
  theme_ = theme;
  // An empty name or "default" in any case is stored as "Default".
  if (theme.empty() || core::SameTextNoCase(theme, "default")) {
    theme_ = "Default";
    return 0;
  }
  // The theme name comes from the settings: it names one directory of icons.
  const std::string safe = platform::safeFileName(theme);
  // The name goes through platform::safeFileName before it becomes a path; if that leaves nothing,
  // the built-in images stay.
  if (safe.empty()) return 0;
  const std::string dir = platform::joinPath(platform::resolvePath("icons"), safe);
  const std::string ini = platform::joinPath(dir, safe + ".ini");
  // A missing or unloadable file returns 0 with the built-in images in place, but theme_ still
  // holds the requested name.
  if (!platform::fileExists(ini)) return 0;
  platform::IniFile file;
  if (!file.load(ini)) return 0;
  int replaced = 0;
  for (int i = 0; i <= kThemeKeyLast && i < count(); ++i) {
    // A missing key reads as "Default", so it is skipped just like an explicit "Default".
    const std::string name = file.read("ICON", std::to_string(i), "Default");
    if (name.empty() || core::SameTextNoCase(name, "default")) continue;
    const std::string iconName = platform::safeFileName(name);
    if (iconName.empty()) continue;
    const std::string path = platform::joinPath(dir, iconName);
    if (!platform::fileExists(path)) continue;
    QImage loaded(QString::fromStdString(path));
    if (loaded.isNull()) continue;
    // Keep the list's format: 32 x 32 on silver.
    loaded = loaded.scaled(kTrayImageSize, kTrayImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32);
    QImage img = silverImage();
    QPainter p(&img);
    p.drawImage((kTrayImageSize - loaded.width()) / 2, (kTrayImageSize - loaded.height()) / 2, loaded);
    // The painter must finish with img before the image is copied into the list.
    p.end();
    images_[static_cast<std::size_t>(i)] = img;
    ++replaced;
  }
  return replaced;
}

}  // namespace tarrivo::monitor
