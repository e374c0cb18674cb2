// Renders of the monitor's window for review: the full window online and
// offline, both mini bars, and the tray images, written as PNG files to
// <build>/renders/monitor.

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "monitor/display/drawing.h"
#include "monitor/display/minibartext.h"
#include "monitor/display/painter.h"
#include "monitor/display/trayimages.h"
#include "monitor/menus/dialogs.h"
#include "monitor/menus/monitormenus.h"
#include "monitor/meter/displaytexts.h"
#include "monitor/meter/displaywords.h"

namespace tarrivo::monitor {
namespace {

// Builds the output path under the build directory on every call; mkpath creates any missing
// parents and also succeeds when the folder already exists.
QString renderDir() {
  const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
  QDir().mkpath(dir);
  return dir;
}

// Writes the image with the window's see-through colour turned transparent, plus an enlarged copy.
// Only the first save is checked by the test.
void save(const QImage& img, const char* name) {
  const QString path = renderDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  // The window's see-through colour shows as transparency.
  const QImage shown = WithTransparentColor(img, kWindowTransparent);
  EXPECT_TRUE(shown.save(path)) << path.toStdString();
  // A three times larger copy on white, for looking at the details.
  QImage large(shown.size() * 3, QImage::Format_RGB32);
  large.fill(Qt::white);
  QPainter p(&large);
  // Drawing into the larger rect scales the image by three, so each pixel becomes a 3×3 block.
  p.drawImage(large.rect(), shown);
  p.end();
  large.save(renderDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("_x3.png"));
}

// The shipped language files, as the window loads them (the code page
// follows the language: 936 with Chinese, another with English).
struct Language {
  const char* name;
  bool chinese;
};
constexpr Language kLanguages[] = {{"Chinese", true}, {"English", false}};

core::TLanguage shippedLanguage(const Language& l) {
  core::TLanguage lang;
  // The path is built from the entry's name, e.g. <source>/data/setting/English.ln for the English
  // entry.
  lang.Load(std::string(TARRIVO_SOURCE_DIR) + "/data/setting/" + l.name + ".ln");
  return lang;
}

// Hand-set Chinese texts for a connection in progress, plus a speed history to fill the graph.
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
  // Two sine curves are sampled with x rising by 1/6 per sample, and values below zero are clamped
  // to zero. For example, sample 0 is {3, 8}. The first curve touches 0 where its sine nears -1.
  for (int i = 0; i < kSpeedHistorySize; ++i) {
    const double x = i / 6.0;
    s.speedHistory[static_cast<std::size_t>(i)] = {std::max(0.0, 3 + 3 * std::sin(x * 1.7)),
                                                   std::max(0.0, 8 + 6.5 * std::sin(x))};
  }
  return s;
}

// The same in a shipped language: the texts the tick composes from it.
DisplayState inLanguage(DisplayState s, const Language& l, int style = 0) {
  // Each call loads the language file again, and words is shared with the returned state through
  // s.words.
  const core::TLanguage lang = shippedLanguage(l);
  auto words = std::make_shared<const DisplayWords>(lang, l.chinese);
  s.words = words;
  s.chinese = l.chinese;
  s.title = ApplicationTitle(lang, l.chinese);
  DisplayTexts& t = s.texts;
  // Online shows the sample speeds, offline zeros, behind the language's own labels.
  t.SpeedPairText = lang.Label(34) + (s.online ? "0.85|" : "0.00|") + lang.Label(35) + (s.online ? "6.42" : "0.00");
  // Only an online state gets traffic and a client count; offline keeps them empty, as
  // offlineState cleared them.
  if (s.online) {
    t.TrafficText =
        lang.Label(48) + ":" + TrafficAmountText(85210) + ";" + lang.Label(49) + ":" + TrafficAmountText(120004000);
    t.LanStatusText = (*words)[Word::kClientsOnline] + "0";
  }
  t.MonthTrafficText = "1024.35MB";
  t.DayTrafficText = "120.09MB";
  t.ConnTrafficText = "120.09MB";
  t.NowFeeLeftText = "8.65";
  t.NowTimeLeftText = "00:32:47";
  t.DayFeeLeftText = "13.80";
  t.DayTimeLeftText = "01:49:15";
  t.MonthFeeLeftText = "71.50";
  t.MonthTimeLeftText = "17:44:52";
  t.PackageTimeText = "60:00";
  t.PackageUsedText = "42:15:08";
  t.PackageLeftText = "17:44:52";
  // The style argument picks the status line's format; the tests pass 0 through 8.
  t.StatusLine = StatusLineFor(style, t, *words);
  t.MiniBarHint = t.StatusText + " " + t.TrafficText;
  // Only a state that already has a last-dial status, as the offline one does, gets it rewritten
  // in the language; an empty one stays empty.
  if (!t.LastDialStatus.empty()) t.LastDialStatus = (*words)(Word::kLastDial, {"2024-03-05 21:14:09", "3"});
  return s;
}

// Starts from the online state so that the totals stay the same, then clears or zeroes every
// per-connection figure.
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
  // What the offline steps leave: the totals, no figure of a connection.
  s.texts.ConnFeeText = s.texts.CallFeeText = s.texts.NetFeeText = "0.00";
  s.texts.ConnTimeText = s.texts.PhoneTimeText = s.texts.NetTimeText = "00:00:00";
  s.texts.ConnTrafficText = "0.00MB";
  s.texts.UpSpeedText = "↑0.0";
  s.texts.DownSpeedText = "↓0.0";
  s.texts.TotalSpeedText = "0.0";
  // Value-initialising the array zeroes every sample, so the graph is flat.
  s.speedHistory = {};
  return s;
}

// Cuts the given size from the top-left corner of the painter's work image, which is the part a
// render shows.
QImage client(const TMonitorPainter& p, QSize size) { return p.work().copy(QRect(QPoint(0, 0), size)); }

using DisplayRenderTest = tarrivo::testing::TarrivoTest;

TEST_F(DisplayRenderTest, FullWindowOnlineAndOffline) {
  TMonitorPainter painter;
  DisplayState on = onlineState();
  // The background is built before the first paint and built again whenever the language or the
  // state changes, as in the loop below.
  painter.BuildBackground(on);
  painter.PaintFull(on);
  const QImage online = client(painter, {kFullWidth, kFullHeight});
  save(online, "full_online");
  // The fees are written in red while online.
  bool red = false;
  // Searches the region x 42..99, y 69..81 for a pure red pixel and stops at the first one found.
  for (int x = 42; x < 100 && !red; ++x)
    for (int y = 69; y < 82 && !red; ++y) red = online.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(red);

  DisplayState off = offlineState();
  painter.PaintFull(off);
  const QImage offline = client(painter, {kFullWidth, kFullHeight});
  save(offline, "full_offline");
  // The offline paint must change the image and not leave the online pixels in place.
  EXPECT_NE(online, offline);

  // Both shipped languages, online and offline.
  for (const Language& l : kLanguages) {
    for (bool isOnline : {true, false}) {
      DisplayState st = inLanguage(isOnline ? onlineState() : offlineState(), l);
      painter.BuildBackground(st);
      painter.PaintFull(st);
      const std::string name = std::string("full_") + (isOnline ? "online_" : "offline_") + l.name;
      save(client(painter, {kFullWidth, kFullHeight}), name.c_str());
    }
  }
}

// The window's rounded corners: every pixel is either the see-through
// colour or drawn, none a blend of the two (which shows as pink).
TEST_F(DisplayRenderTest, WindowCornersHaveNoBlendOfTheSeeThroughColour) {
  // Only the background is checked: an 8×8 square in each of the four corners.
  TMonitorPainter painter;
  painter.BuildBackground(onlineState());
  const QImage& bg = painter.background();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (const QPoint pt : {QPoint(x, y), QPoint(kFullWidth - 1 - x, y), QPoint(x, kFullHeight - 1 - y),
                              QPoint(kFullWidth - 1 - x, kFullHeight - 1 - y)}) {
        const QColor c = bg.pixelColor(pt);
        // The see-through colour must match exactly. A pixel that is not exact but has high red,
        // fair blue and low green counts as a blend.
        const bool key = c.rgb() == QColor(0xFF, 0x00, 0xFF).rgb();
        const bool pinkish = !key && c.red() > 0xC0 && c.blue() > 0x60 && c.green() < 0x60;
        EXPECT_FALSE(pinkish) << pt.x() << "," << pt.y() << " " << c.name().toStdString();
      }
}

TEST_F(DisplayRenderTest, MiniBars) {
  TMonitorPainter painter;
  DisplayState s = onlineState();
  painter.BuildBackground(s);
  // The three two-line online cases differ only in ShowFlux, 0, 1 or 2; AutoSize is tried only on
  // the one-line bar.
  struct Case {
    const char* name;
    bool online, doubleBar, autoSize;
    int showFlux;
  };
  const Case cases[] = {
      {"mini_one_online", true, false, false, 0},   {"mini_one_online_autosize", true, false, true, 0},
      {"mini_one_offline", false, false, false, 0}, {"mini_two_online_flux", true, true, false, 0},
      {"mini_two_online_ip", true, true, false, 1}, {"mini_two_online_ipflux", true, true, false, 2},
      {"mini_two_offline", false, true, false, 0},
  };
  for (const Language& l : kLanguages) {
    for (const Case& c : cases) {
      DisplayState st = inLanguage(c.online ? onlineState() : offlineState(), l);
      st.DoubleMinibar = c.doubleBar;
      st.AutoSize = c.autoSize;
      st.ShowFlux = c.showFlux;
      const QSize size = c.doubleBar ? kMiniTwoLines : kMiniOneLine;
      // The background is built again for each case, since the state and the language change
      // between cases.
      painter.BuildBackground(st);
      painter.RePaintMiniStatus(st, size, true);
      save(client(painter, size), (std::string(c.name) + "_" + l.name).c_str());
    }
    // A new user's first view: no connection yet, no last-dial status.
    DisplayState first = inLanguage(offlineState(), l);
    first.texts.LastDialStatus.clear();
    // The background is not rebuilt here, so this paint uses the one built for the last case.
    painter.RePaintMiniStatus(first, kMiniOneLine, true);
    save(client(painter, kMiniOneLine), (std::string("mini_one_first_start_") + l.name).c_str());
  }
}

// Every status style, in both languages, on both mini bars: the texts end
// before the buttons (cut with "..." when they would run under them), and
// nothing drawn reaches into the buttons' area.
TEST_F(DisplayRenderTest, MiniBarTextsStopBeforeTheButtonsInEveryStyle) {
  TMonitorPainter painter;
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.name);
    // Sized for every bar in the list below: 9 styles, each two-line bar online and offline, plus
    // the two one-line bars. Each bar takes its height plus 6 rows, and the width adds a margin of
    // 8 pixels.
    QImage sheet(kMiniTwoLines.width() + 8, 9 * 2 * (kMiniTwoLines.height() + 6) + 2 * (kMiniOneLine.height() + 6),
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter sp(&sheet);
    int y = 0;
    struct Bar {
      QSize size;
      bool online;
      int style;
    };
    std::vector<Bar> bars;
    // Styles 0 through 8 are tried on the two-line bar only; the one-line bar is tried with style
    // 0.
    for (int style = 0; style <= 8; ++style) {
      bars.push_back({kMiniTwoLines, true, style});
      bars.push_back({kMiniTwoLines, false, style});
    }
    bars.push_back({kMiniOneLine, true, 0});
    bars.push_back({kMiniOneLine, false, 0});
    for (const Bar& b : bars) {
      SCOPED_TRACE(std::to_string(b.style) + (b.online ? " online " : " offline ") + std::to_string(b.size.height()));
      DisplayState st = inLanguage(b.online ? onlineState() : offlineState(), l, b.style);
      st.DoubleMinibar = b.size == kMiniTwoLines;
      if (!b.online) st.texts.LastDialStatus.clear();  // the longest offline text
      painter.BuildBackground(st);
      painter.RePaintMiniStatus(st, b.size, true);
      const QImage full = client(painter, b.size);

      // Lays the same state out again, to get each line's text, font and room in pixels.
      const MiniBarLines lines = LayOutMiniBar(st, b.size, true, painter.panelFont());
      const bool twoLine = b.size == kMiniTwoLines;
      // The hide button's left edge is the limit. The first line starts at x 20 and the second
      // line at x 5, so start plus room must not pass the button.
      const int buttonsLeft = ButtonRect(kHideButton, b.size, true).left();
      if (!twoLine) {
        EXPECT_LE(20 + lines.line1Room, buttonsLeft);
      }
      EXPECT_LE(QFontMetrics(lines.font1).horizontalAdvance(lines.line1), lines.line1Room) << lines.line1.toStdString();
      if (twoLine) {
        EXPECT_LE(5 + lines.line2Room, buttonsLeft);
        EXPECT_LE(QFontMetrics(lines.font2).horizontalAdvance(lines.line2), lines.line2Room)
            << lines.line2.toStdString();
        const QString whole = QString::fromStdString(st.texts.StatusLine);
        // A status line too wide for its room must end in "..."; one that fits must be drawn
        // whole.
        if (QFontMetrics(lines.font2).horizontalAdvance(whole) > lines.line2Room)
          EXPECT_TRUE(lines.line2.endsWith(QStringLiteral("..."))) << lines.line2.toStdString();
        else
          EXPECT_EQ(lines.line2, whole);
      }

      // The same bar with short texts: right of each line's room (which on
      // the lines of the buttons ends before them) nothing differs.
      DisplayState shortTexts = st;
      // A copy with one-character texts. Repainting it and comparing pixels right of each line's
      // room shows that the longer texts drew nothing there.
      shortTexts.texts.StatusLine = "x";
      shortTexts.texts.MiniBarHint = "x";
      shortTexts.texts.LastDialStatus = "x";
      shortTexts.texts.ConnTimeText = shortTexts.texts.MonthTimeText = "0";
      painter.RePaintMiniStatus(shortTexts, b.size, true);
      const QImage bare = client(painter, b.size);
      // On the two-line bar, rows 0 to 22 belong to the first line and the rest to the second; the
      // one-line bar has only the first line.
      const int split = twoLine ? 23 : b.size.height();
      for (int py = 0; py < b.size.height(); ++py) {
        // Pixels are compared from 2 past the end of the room. For example, a first-line room of
        // 100 starts the comparison at x 122.
        const int from = py < split ? 20 + lines.line1Room + 2 : 5 + lines.line2Room + 2;
        for (int px = from; px < b.size.width(); ++px)
          ASSERT_EQ(full.pixel(px, py), bare.pixel(px, py)) << "text beyond its room at " << px << "," << py;
      }

      sp.drawImage(4, y + 3, full);
      // The next bar goes 6 rows lower, leaving 3 rows of white on each side of every bar.
      y += b.size.height() + 6;
    }
    sp.end();
    // Only the rows filled with bars are saved, not the whole height computed above.
    EXPECT_TRUE(
        sheet.copy(0, 0, sheet.width(), y)
            .save(renderDir() + QStringLiteral("/mini_styles_") + QLatin1String(l.name) + QStringLiteral(".png")));
  }
}

// A cut never separates a figure from its unit.
TEST_F(DisplayRenderTest, CutTextsKeepTheirUnits) {
  // The cut removes the second figure together with its MB and keeps its label followed by "...".
  EXPECT_EQ(CutToUnits(QStringLiteral("发送:   85.21 KB;接收:  120.00 MB"), 28),
            QStringLiteral("发送:   85.21 KB;接收:..."));
  EXPECT_EQ(CutToUnits(QStringLiteral("Sent:   85.21 KB;Received:  120.00 MB"), 33),
            QStringLiteral("Sent:   85.21 KB;Received:..."));
  const QFontMetrics fm(PanelFont(QStringLiteral("arial"), 8));
  const QString style = QStringLiteral("本次网费0.80元; 本次话费0.55元; 本次用时00:27:13");
  // Tries every width from 20 in steps of 3, up to just below the full text's width, so that every
  // cut point is reached.
  for (int width = 20; width < fm.horizontalAdvance(style); width += 3) {
    const QString cut = CutToWidth(style, width, fm);
    ASSERT_TRUE(cut.endsWith(QStringLiteral("..."))) << width;
    const QString kept = cut.chopped(3);
    // The kept part ends with a whole figure and its unit, or before one.
    EXPECT_FALSE(kept.endsWith(QStringLiteral("0.8")) || kept.endsWith(QStringLiteral("0.80")) ||
                 kept.endsWith(QStringLiteral("00:27")))
        << kept.toStdString();
    // Even with the "..." appended, the cut must fit the given width.
    EXPECT_LE(fm.horizontalAdvance(cut), width);
  }
}

// The kept measures cut a text that changes every second exactly as a
// fresh measure does, also when the length, the room or the text's kind
// changes between two cuts.
TEST_F(DisplayRenderTest, KeptCutsAreFreshCuts) {
  const QFont font = PanelFont(QStringLiteral("arial"), 9);
  const QFontMetrics fm(font);
  struct Step {
    const char* text;
    int room;
  };
  const Step steps[] = {
      {"Now 00:27:13 Month 42:15:08", 150}, {"Now 00:27:14 Month 42:15:09", 150},  {"Now 00:27:15 Month 42:15:10", 150},
      {"Now 00:27:15 Month 42:15:10", 110}, {"Now 00:27:16 Month 42:15:11", 110},  {"Now 00:27:17 Month 42:15:12", 200},
      {"Now 9:59:59 Month 42:15:12", 150},  {"Now 10:00:00 Month 142:15:13", 150}, {"WWWW 00:00:01 Month 0:00:01", 150},
      {"iiii 00:00:02 Month 0:00:02", 150}, {"次00:27:13 月42:15:08", 80},         {"次00:27:14 月42:15:09", 80},
  };
  // A single TextWidths instance is kept across all steps. Each of its results must equal a fresh
  // CutToWidth. The steps change the seconds, the room (150, 110, 200), the digit counts, the
  // glyph widths (WWWW against iiii), and switch to Chinese text.
  TextWidths kept;
  for (const Step& s : steps) {
    const QString text = QString::fromUtf8(s.text);
    EXPECT_EQ(kept.cut(font, text, s.room), CutToWidth(text, s.room, fm)) << s.text << " in " << s.room;
  }
}

// A text measured and drawn through the kept layouts has the font metrics'
// width and the pixels QPainter::drawText gives it.
TEST_F(DisplayRenderTest, KeptLayoutsDrawAsDrawText) {
  // The texts include an ellipsis, Chinese, trailing spaces, kerned letter pairs and the empty
  // string.
  const char* texts[] = {"Now 00:27:13 Mon...", "次00:27:13 月42:15:08", "状态: 当前未连接到Internet! ",
                         "AVA To. Wa 1.2KB/s",  "Received:  120.00 MB ", ""};
  // A single TextWidths is shared across all fonts, so measures kept for one font must not leak
  // into another.
  TextWidths kept;
  for (const QString& family : {QStringLiteral("arial"), QStringLiteral("宋体"), QStringLiteral("Garamond")}) {
    for (const int size : {8, 9}) {
      const QFont font = PanelFont(family, size);
      const QFontMetrics fm(font);
      for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(kept.width(font, text), fm.horizontalAdvance(text)) << t;
        QImage drawn(200, 23, QImage::Format_RGB32), expected(200, 23, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        expected.fill(Qt::white);
        for (QImage* img : {&drawn, &expected}) {
          QPainter p(img);
          p.setRenderHint(QPainter::TextAntialiasing, true);
          p.setFont(font);
          p.setPen(Qt::red);
          if (img == &drawn)
            TextOut(p, 20, 4, text, kept);
          else
            p.drawText(QPoint(20, 4 + fm.ascent()), text);
        }
        EXPECT_EQ(drawn, expected) << t << " in " << family.toStdString() << " " << size;
      }
    }
  }
}

// The exit question in both languages: readable also without a password,
// two buttons of one width, only a close button in the caption, centred.
TEST_F(DisplayRenderTest, ExitDialog) {
  for (const Language& l : kLanguages) {
    // The program data is copied again for each language, and language.ini then selects the
    // language before the dialog is built.
    env.copyProgramData();
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + l.name + "\n");
    // Once with no password keyword and once with one; the edit field is enabled only when a
    // keyword is set.
    for (const std::string keyword : {"", "hashed"}) {
      TfrmClose dialog;
      dialog.Keywrd = keyword;
      dialog.show();
      QApplication::processEvents();
      EXPECT_TRUE(dialog.Label1->isEnabled());
      EXPECT_EQ(dialog.FlatEdit1->isEnabled(), !keyword.empty());
      EXPECT_EQ(dialog.btnOK->width(), dialog.btnCancel->width());
      EXPECT_FALSE(dialog.hasSizeButtons());
      // The dialog must not stay at (100, 100) and must lie within 4 pixels (Manhattan distance)
      // of the screen's centre. The centring check is skipped when there is no primary screen.
      EXPECT_NE(dialog.pos(), QPoint(100, 100));
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        EXPECT_LE((dialog.frameGeometry().center() - screen->availableGeometry().center()).manhattanLength(), 4);
      }
      // Only the dialog without a password is saved as a render.
      if (keyword.empty()) {
        const QImage img = dialog.grab().toImage();
        EXPECT_TRUE(
            img.save(renderDir() + QStringLiteral("/exit_dialog_") + QLatin1String(l.name) + QStringLiteral(".png")));
      }
      dialog.close();
    }
  }
}

TEST_F(DisplayRenderTest, TrayImages) {
  const TrayImageList list;
  const int cols = 13;
  // Rounds up, so a partial last row still gets room; for example, 27 images at 13 per row take 3
  // rows.
  const int rows = (list.count() + cols - 1) / cols;
  // Each image takes a 40-pixel cell and sits 4 pixels in from the cell's corner.
  QImage sheet(cols * 40, rows * 40, QImage::Format_ARGB32);
  sheet.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&sheet);
  for (int i = 0; i < list.count(); ++i) p.drawImage((i % cols) * 40 + 4, (i / cols) * 40 + 4, list.image(i));
  p.end();
  EXPECT_TRUE(sheet.save(renderDir() + QStringLiteral("/tray_images.png")));
  // As icons (silver see-through), twice the size.
  QImage icons(cols * 72, rows * 72, QImage::Format_ARGB32);
  icons.fill(QColor(0x30, 0x50, 0x80));
  QPainter q(&icons);
  // Each icon is drawn as a 64-pixel pixmap in a 72-pixel cell on a dark background, so the
  // see-through parts show.
  for (int i = 0; i < list.count(); ++i)
    q.drawPixmap((i % cols) * 72 + 4, (i / cols) * 72 + 4, list.icon(i).pixmap(64, 64));
  q.end();
  EXPECT_TRUE(icons.save(renderDir() + QStringLiteral("/tray_icons.png")));
}

}  // namespace
}  // namespace tarrivo::monitor
