// Renders of the monitor's window for review: the full window online and
// offline, both mini bars, and the tray images, written as PNG files to
// <build>/renders/monitor.

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixtures/testenv.h"
#include "monitor/display/drawing.h"
#include "monitor/display/painter.h"
#include "monitor/display/trayimages.h"
#include "monitor/displaytexts.h"

namespace tarrivo::monitor {
namespace {

QString renderDir() {
  const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
  QDir().mkpath(dir);
  return dir;
}

void save(const QImage& img, const char* name) {
  const QString path = renderDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  // The window's see-through colour shows as transparency.
  const QImage shown = WithTransparentColor(img, kWindowTransparent);
  EXPECT_TRUE(shown.save(path)) << path.toStdString();
  // A three times larger copy on white, for looking at the details.
  QImage large(shown.size() * 3, QImage::Format_RGB32);
  large.fill(Qt::white);
  QPainter p(&large);
  p.drawImage(large.rect(), shown);
  p.end();
  large.save(renderDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("_x3.png"));
}

DisplayState onlineState() {
  DisplayState s;
  s.title = "Orvane-ADSL计时计费管理 (豪华)";
  s.online = true;
  s.chinese = true;
  s.accountKey = "adsl8812[16300]";
  s.versionText = "9.0.0.0";
  DisplayTexts& t = s.texts;
  t.MonthFeeText = "128.50";
  t.DayFeeText = "6.20";
  t.ConnFeeText = "1.35";
  t.MonthTimeText = "42:15:08";
  t.DayTimeText = "02:10:45";
  t.ConnTimeText = "00:27:13";
  t.PhoneTimeText = "00:27:15";
  t.NetTimeText = "00:27:13";
  t.CallFeeText = "0.55";
  t.NetFeeText = "0.80";
  t.IpText = "61.150.43.12";
  t.ServerIpText = "202.96.134.133";
  t.SpeedPairText = "↑0.85|↓6.42";
  t.StatusText = "宽带连接";
  t.TrafficText = "发送:   85.21 KB;接收:    1.52 MB";
  t.LanStatusText = "客户机在线数:0";
  t.StatusLine = "本次网费0.80元; 本次话费0.55元; 本次用时00:27:13";
  t.MiniBarHint = t.StatusText + " " + t.TrafficText;
  t.UpSpeedText = "↑0.9";
  t.DownSpeedText = "↓6.4";
  t.TotalSpeedText = "7.3";
  for (int i = 0; i < kSpeedHistorySize; ++i) {
    const double x = i / 6.0;
    s.speedHistory[static_cast<std::size_t>(i)] = {std::max(0.0, 3 + 3 * std::sin(x * 1.7)),
                                                    std::max(0.0, 8 + 6.5 * std::sin(x))};
  }
  return s;
}

DisplayState offlineState() {
  DisplayState s = onlineState();
  s.online = false;
  s.texts.StatusText.clear();
  s.texts.TrafficText.clear();
  s.texts.LanStatusText.clear();
  s.texts.IpText = "192.168.1.20";
  s.texts.ServerIpText.clear();
  s.texts.LastDialStatus = "上次下网2024-03-05 21:14:09|今日上网3次|";
  s.texts.SpeedPairText = "↑0.00|↓0.00";
  s.speedHistory = {};
  return s;
}

QImage client(const TMonitorPainter& p, QSize size) { return p.work().copy(QRect(QPoint(0, 0), size)); }

using DisplayRenderTest = tarrivo::testing::TarrivoTest;

TEST_F(DisplayRenderTest, FullWindowOnlineAndOffline) {
  TMonitorPainter painter;
  DisplayState on = onlineState();
  painter.BuildBackground(on);
  painter.PaintFull(on);
  const QImage online = client(painter, {kFullWidth, kFullHeight});
  save(online, "full_online");
  // The fees are written in red while online.
  bool red = false;
  for (int x = 42; x < 100 && !red; ++x)
    for (int y = 69; y < 82 && !red; ++y) red = online.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(red);

  DisplayState off = offlineState();
  painter.PaintFull(off);
  const QImage offline = client(painter, {kFullWidth, kFullHeight});
  save(offline, "full_offline");
  EXPECT_NE(online, offline);

  DisplayState en = onlineState();
  en.chinese = false;
  en.title = "Ledgora-Tollbook(豪华)";
  painter.BuildBackground(en);
  painter.PaintFull(en);
  save(client(painter, {kFullWidth, kFullHeight}), "full_online_english");
}

TEST_F(DisplayRenderTest, MiniBars) {
  TMonitorPainter painter;
  DisplayState s = onlineState();
  painter.BuildBackground(s);
  struct Case {
    const char* name;
    bool online, doubleBar, autoSize;
    int showFlux;
  };
  const Case cases[] = {
      {"mini_one_online", true, false, false, 0},     {"mini_one_online_autosize", true, false, true, 0},
      {"mini_one_offline", false, false, false, 0},   {"mini_two_online_flux", true, true, false, 0},
      {"mini_two_online_ip", true, true, false, 1},   {"mini_two_online_ipflux", true, true, false, 2},
      {"mini_two_offline", false, true, false, 0},
  };
  for (const Case& c : cases) {
    DisplayState st = c.online ? onlineState() : offlineState();
    st.DoubleMinibar = c.doubleBar;
    st.AutoSize = c.autoSize;
    st.ShowFlux = c.showFlux;
    const QSize size = c.doubleBar ? kMiniTwoLines : kMiniOneLine;
    painter.RePaintMiniStatus(st, size, true);
    save(client(painter, size), c.name);
  }
}

TEST_F(DisplayRenderTest, TrayImages) {
  const TrayImageList list;
  const int cols = 13;
  const int rows = (list.count() + cols - 1) / cols;
  QImage sheet(cols * 40, rows * 40, QImage::Format_ARGB32);
  sheet.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&sheet);
  for (int i = 0; i < list.count(); ++i)
    p.drawImage((i % cols) * 40 + 4, (i / cols) * 40 + 4, list.image(i));
  p.end();
  EXPECT_TRUE(sheet.save(renderDir() + QStringLiteral("/tray_images.png")));
  // As icons (silver see-through), twice the size.
  QImage icons(cols * 72, rows * 72, QImage::Format_ARGB32);
  icons.fill(QColor(0x30, 0x50, 0x80));
  QPainter q(&icons);
  for (int i = 0; i < list.count(); ++i)
    q.drawPixmap((i % cols) * 72 + 4, (i / cols) * 72 + 4, list.icon(i).pixmap(64, 64));
  q.end();
  EXPECT_TRUE(icons.save(renderDir() + QStringLiteral("/tray_icons.png")));
}

}  // namespace
}  // namespace tarrivo::monitor
