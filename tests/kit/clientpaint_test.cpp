// Word wrap and the client painting mode of the skinned form.

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/custdraw.h"
#include "kit/custform.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Width as bytes of the ANSI code page: Latin 1, Chinese 2.
int byteWidth(const QString& s) {
  int w = 0;
  for (QChar c : s) w += c.unicode() < 0x80 ? 1 : 2;
  return w;
}

class WordWrap : public TarrivoTest {};

TEST_F(WordWrap, BreaksAtBlanksInsideLatinWordsWithAHyphenAndNeverInsideAChineseCharacter) {
  struct Case {
    const char* text;
    int width;
    QStringList lines;
  } cases[] = {
      {"hello world", 8, {"hello w-", "orld"}},
      {"hello world", 6, {"hello", "world"}},
      {"hello world", 5, {"hello", "world"}},
      {"hello world", 11, {"hello world"}},
      {"abcdefghij", 5, {"abcd-", "efgh-", "ij"}},
      {"中文字符测试", 5, {"中文", "字符", "测试"}},
      {"中文字符测试", 4, {"中文", "字符", "测试"}},
      {"ab中文", 3, {"ab", "中", "文"}},
      {"中a中b", 3, {"中a", "中b"}},
      {"网址 http://x", 7, {"网址 h-", "ttp://x"}},
      {"one\ntwo three", 5, {"one", "two", "three"}},
      {"a\r\nb", 5, {"a", "b"}},
      {"", 5, {""}},
      {"x", 0, {"x"}},
      {"ab cdefgh", 5, {"ab c-", "defgh"}},
  };
  for (const Case& c : cases) {
    const QStringList got = WrapTextToWidth(QString::fromUtf8(c.text), c.width, byteWidth);
    EXPECT_EQ(got, c.lines) << c.text << " / " << c.width << ": " << got.join('|').toStdString();
    for (const QString& line : got)
      if (line.size() > 1) {
        EXPECT_LE(byteWidth(line), std::max(c.width, 1)) << c.text;
      }
  }
}

TEST_F(WordWrap, SurrogatePairsStayWhole) {
  const QString text = QString::fromUtf8("𠀀𠀁𠀂");  // characters outside the basic plane
  const QStringList got = WrapTextToWidth(text, 2, [](const QString& s) { return int(s.size()); });
  EXPECT_EQ(got, (QStringList{QString::fromUtf8("𠀀"), QString::fromUtf8("𠀁"), QString::fromUtf8("𠀂")}));
}

class ClientPainting : public TarrivoTest {};

TEST_F(ClientPainting, LabelsAndImagesArePaintedOnTheClientBackground) {
  TCustForm form(TCustForm::bsDialog);
  form.setClientSize(200, 120);
  auto* label = new QLabel(QString::fromUtf8("请选择相关链接进行下载"), form.Client());
  QFont f("WenQuanYi Micro Hei");
  f.setPixelSize(14);
  f.setStyleStrategy(QFont::NoAntialias);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(200, 0, 0));
  label->setPalette(pal);
  label->setWordWrap(true);
  label->setGeometry(10, 10, 60, 80);  // narrower than the text: wraps

  QPixmap pm(8, 8);
  pm.fill(QColor(0, 0, 200));
  auto* image = new QLabel(form.Client());
  image->setPixmap(pm);
  image->setGeometry(150, 10, 8, 8);

  // A label with its own background colour: text on that colour.
  auto* boxed = new QLabel(QString::fromUtf8("选择范围"), form.Client());
  boxed->setFont(f);
  boxed->setAutoFillBackground(true);
  QPalette boxedPal = boxed->palette();
  boxedPal.setColor(QPalette::Window, QColor(255, 255, 255));
  boxedPal.setColor(QPalette::WindowText, QColor(0, 150, 0));
  boxed->setPalette(boxedPal);
  boxed->setGeometry(140, 60, 50, 50);

  form.setClientPainting(true);
  const QImage img = form.Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(img.pixel(190, 110) & 0xFFFFFF, 0xFAFAFAu) << "the client background";
  EXPECT_EQ(img.pixel(152, 12) & 0xFFFFFF, 0x0000C8u) << "the image at its place";
  int rows = 0;
  for (int y = 10; y < 90; ++y) {
    bool red = false;
    for (int x = 10; x < 70; ++x) red |= (img.pixel(x, y) & 0xFFFFFF) == 0xC80000;
    rows += red ? 1 : 0;
    for (int x = 72; x < 138; ++x) ASSERT_NE(img.pixel(x, y) & 0xFFFFFF, 0xC80000u) << "text beyond the label";
  }
  EXPECT_GT(rows, 14 * 2) << "the text wrapped onto several lines";
  int green = 0;
  for (int y = 60; y < 110; ++y)
    for (int x = 140; x < 190; ++x) green += (img.pixel(x, y) & 0xFFFFFF) == 0x009600 ? 1 : 0;
  EXPECT_GT(green, 20) << "text of a label with a background stays visible";
  EXPECT_EQ(img.pixel(189, 109) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace tarrivo::kit
