// Draws the suite's application icons once and writes them in the layout of
// the hicolor icon theme: PNG files at the usual sizes and a scalable SVG,
// both from the same shapes (a 256-unit square, filled paths).
//   tarrivo_iconmaker <output folder> <size>...
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The icons draw their layers in vector order, in the PNG and the SVG alike, so each later layer
// covers the earlier ones.
struct Layer {
  QPainterPath path;
  QColor color;
};

// The name is the base of the .png and .svg file names.
struct Icon {
  const char* name;
  std::vector<Layer> layers;
};

constexpr double kPi = 3.14159265358979323846;

// Rounded background square, inset 16 units on each side of the 256-unit canvas.
QPainterPath tile() {
  QPainterPath p;
  p.addRoundedRect(QRectF(16, 16, 224, 224), 44, 44);
  return p;
}

QPainterPath circle(QPointF center, double radius) {
  QPainterPath p;
  p.addEllipse(center, radius, radius);
  return p;
}

// A ring segment between `from` and `to` degrees (counter-clockwise from
// three o'clock, as on a dial).
QPainterPath ringSegment(QPointF c, double inner, double outer, double from, double to) {
  // arcTo first draws a line from the current point to the start of the arc. That line forms the
  // radial edge between the outer and inner arcs, and closeSubpath draws the other one.
  QPainterPath p;
  const QRectF out(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
  const QRectF in(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
  p.arcMoveTo(out, from);
  p.arcTo(out, from, to - from);
  p.arcTo(in, to, from - to);
  p.closeSubpath();
  return p;
}

// y is subtracted because screen y grows downward, so the angles agree with those of arcTo.
QPointF onCircle(QPointF c, double radius, double degrees) {
  const double a = degrees * kPi / 180;
  return {c.x() + radius * std::cos(a), c.y() - radius * std::sin(a)};
}

// The monitor: a meter dial with green, amber and red bands and a needle.
Icon meterIcon() {
  const QPointF c(128, 146);
  Icon icon{"tarrivo-tollgauge", {}};
  icon.layers.push_back({tile(), QColor("#1f4e8c")});
  icon.layers.push_back({circle(c, 88), QColor("#f4f6fa")});
  // Each band ends a few degrees before the next begins (130 and 126, 54 and 50), which leaves
  // gaps between the colors.
  icon.layers.push_back({ringSegment(c, 60, 78, 210, 130), QColor("#3aa655")});
  icon.layers.push_back({ringSegment(c, 60, 78, 126, 54), QColor("#f2b01e")});
  icon.layers.push_back({ringSegment(c, 60, 78, 50, -30), QColor("#d9433b")});
  QPainterPath needle;
  // The tip lies at 52 degrees. The two base points lie 90 degrees to either side of it, at radius
  // 10, which gives a thin triangle.
  needle.moveTo(onCircle(c, 74, 52));
  needle.lineTo(onCircle(c, 10, 142));
  needle.lineTo(onCircle(c, 10, -38));
  needle.closeSubpath();
  icon.layers.push_back({needle, QColor("#c62828")});
  // The hub is drawn after the needle and covers its base.
  icon.layers.push_back({circle(c, 14), QColor("#263238")});
  return icon;
}

// The configuration program: a gear.
Icon gearIcon() {
  const QPointF c(128, 128);
  QPainterPath gear = circle(c, 62);
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    tooth.addRoundedRect(QRectF(-17, -92, 34, 44), 6, 6);
    // The tooth spans y -92 to -48, so it reaches from inside the 62-unit body out to radius 92.
    // It is rotated in steps of 45 degrees and then moved to the center.
    gear = gear.united(QTransform().translate(c.x(), c.y()).rotate(i * 45.0).map(tooth));
  }
  gear = gear.subtracted(circle(c, 26));
  Icon icon{"tarrivo-toolbox", {}};
  icon.layers.push_back({tile(), QColor("#c75b12")});
  icon.layers.push_back({gear, QColor("#fbf3ec")});
  return icon;
}

// The history browser: a ledger page with a bar chart.
Icon historyIcon() {
  Icon icon{"tarrivo-browser", {}};
  icon.layers.push_back({tile(), QColor("#2e7d32")});
  QPainterPath page;
  page.addRoundedRect(QRectF(58, 40, 140, 176), 12, 12);
  icon.layers.push_back({page, QColor("#fafafa")});
  QPainterPath lines;
  lines.addRect(QRectF(78, 62, 100, 10));
  lines.addRect(QRectF(78, 82, 64, 10));
  icon.layers.push_back({lines, QColor("#9e9e9e")});
  const double heights[] = {36, 72, 52, 96};
  QPainterPath bars;
  // All bars stand on y = 196 and are spaced 26 units apart.
  for (int i = 0; i < 4; ++i) bars.addRect(QRectF(78 + i * 26, 196 - heights[i], 18, heights[i]));
  icon.layers.push_back({bars, QColor("#1e88e5")});
  return icon;
}

// Rounds to two decimals; with 8 significant digits in 'g' format, coordinates up to 256 are
// written without an exponent (127.9999 gives 128).
QString number(double v) { return QString::number(std::round(v * 100) / 100, 'g', 8); }

QString svgPath(const QPainterPath& path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
    } else if (e.isLineTo()) {
      d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPainterPath::Element a = path.elementAt(i + 1), b = path.elementAt(i + 2);
      d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
               .arg(number(e.x), number(e.y), number(a.x), number(a.y), number(b.x), number(b.y));
      i += 2;
    }
  }
  return d;
}

bool writeSvg(const Icon& icon, const QString& file) {
  QString svg = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
  for (const Layer& layer : icon.layers) {
    svg += QStringLiteral("  <path fill=\"%1\" fill-rule=\"%2\" d=\"%3\"/>\n")
               .arg(layer.color.name(), layer.path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd",
                    svgPath(layer.path));
  }
  svg += QStringLiteral("</svg>\n");
  QFile out(file);
  // write returns -1 on failure, so any count of at least 0 counts as written.
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(svg.toUtf8()) >= 0;
}

bool writePng(const Icon& icon, int size, const QString& file) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 256-unit shapes to the image; a size of 48 gives a scale of 0.1875.
    painter.scale(size / 256.0, size / 256.0);
    for (const Layer& layer : icon.layers) painter.fillPath(layer.path, layer.color);
  }
  return image.save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <size>...\n", argv[0]);
    // Exit code 2 marks bad arguments, 1 marks failed writes.
    return 2;
  }
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) {
    // atoi gives 0 for a text that is no number, which the range check then refuses.
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "tarrivo_iconmaker: %s is no icon size\n", argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
  bool ok = true;
  for (const Icon& icon : {meterIcon(), gearIcon(), historyIcon()}) {
    const QString name = QString::fromLatin1(icon.name);
    for (const int size : sizes) {
      const QString dir = root + QStringLiteral("/%1x%1/apps").arg(size);
      // ok comes last, so one failed write does not skip the ones after it, and ok stays false
      // once it is false.
      ok = QDir().mkpath(dir) && writePng(icon, size, dir + "/" + name + ".png") && ok;
    }
    const QString dir = root + QStringLiteral("/scalable/apps");
    ok = QDir().mkpath(dir) && writeSvg(icon, dir + "/" + name + ".svg") && ok;
  }
  if (!ok) std::fprintf(stderr, "tarrivo_iconmaker: cannot write the icons below %s\n", argv[1]);
  return ok ? 0 : 1;
}
