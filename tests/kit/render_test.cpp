// Renders every window of the kit into PNG files under the build tree
// (renders/kit/*.png) so their look can be reviewed.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/controls.h"
#include "kit/custform.h"
#include "kit/dialogs.h"
#include "kit/msg.h"
#include "platform/services.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

void pump(int ms = 30) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class KitRenders : public TarrivoTest {
 protected:
  void SetUp() override {
    setenv("TARRIVO_ACP", "936", 1);
    platform::resetServices();
    QDir().mkpath(dir_);
  }
  void TearDown() override {
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
  // Saves the window as it is drawn; a shaped window keeps only its region.
  void save(QWidget* w, const QString& name, const QRegion& shape = {}) {
    w->show();
    pump();
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (!shape.isEmpty()) {
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (!shape.contains(QPoint(x, y))) img.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    const QString path = dir_ + "/" + name + ".png";
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 200) << path.toStdString();
  }
  void activate(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    pump();
  }
  const QString dir_ = QStringLiteral(KIT_RENDER_DIR);
};

TEST_F(KitRenders, SkinnedForms) {
  {
    TCustForm form(TCustForm::bsSizeable);
    form.setWindowTitle("Orvane-ADSL计时计费管理");
    form.setClientSize(320, 160);
    auto* label = new QLabel("本月计时 12:34:56   本日计费 3.20元\n网络连接正常，按此钮试听声音...", form.Client());
    label->setGeometry(12, 12, 296, 60);
    auto* button = new QPushButton("确认", form.Client());
    button->setGeometry(120, 110, 80, 26);
    activate(&form);
    ASSERT_TRUE(form.isCaptionActive());
    save(&form, "custform_active");
  }
  {
    TCustForm form(TCustForm::bsDialog);
    form.setWindowTitle("身份验证");
    form.setClientSize(260, 90);
    auto* label = new QLabel("请输入管理密码：", form.Client());
    label->setGeometry(12, 12, 200, 20);
    form.show();
    QWidget other;  // takes the activation away
    activate(&other);
    ASSERT_FALSE(form.isCaptionActive());
    save(&form, "custform_inactive");
  }
  {
    TCustForm form(TCustForm::bsToolWindow);
    form.setWindowTitle("退出校验！");
    form.setClientSize(240, 80);
    save(&form, "custform_toolwindow");
  }
  {
    setenv("TARRIVO_ACP", "1252", 1);
    platform::resetServices();
    TCustForm form(TCustForm::bsSingle);
    form.setWindowTitle("Verify Password!");
    form.setClientSize(260, 60);
    activate(&form);
    save(&form, "custform_english");
    setenv("TARRIVO_ACP", "936", 1);
    platform::resetServices();
  }
}

TEST_F(KitRenders, ClientPaintingOfTheCatcher) {
  TCustForm form(TCustForm::bsSingle);
  form.setWindowTitle("Havrel-Sitehaul（www.example.com）");
  form.setClientSize(451, 160);
  auto* a = new QLabel("请选择相关链接进行下载", form.Client());
  a->setGeometry(10, 10, 300, 20);
  auto* b = new QLabel("网页自动保存为纯文本，使用链接标题做为文件名 (file names come from link titles)",
                       form.Client());
  b->setWordWrap(true);
  b->setGeometry(10, 40, 150, 110);
  auto* c = new QLabel(form.Client());
  QPixmap pm(48, 48);
  pm.fill(QColor(0x00, 0x80, 0xC0));
  c->setPixmap(pm);
  c->setGeometry(380, 20, 48, 48);
  form.setClientPainting(true);
  activate(&form);
  save(&form, "custform_clientpainting");
}

TEST_F(KitRenders, MessagePopup) {
  ASSERT_TRUE(ShowMessagePopup("你现在正在拨号，不能退出！本次拨号已用时 00:12:34。"));
  TfrmMsg* popup = MessagePopup();
  ASSERT_NE(popup, nullptr);
  save(popup, "msg_popup", popup->windowRegion());
  CloseMessagePopup();
  pump();
}

TEST_F(KitRenders, SmallDialogs) {
  {
    TfrmAbout about;
    about.setWindowTitle("注意！");
    about.Label1->setText("配置已经成功导出到备份文件中。");
    activate(&about);
    save(&about, "about");
  }
  {
    TfrmOpenDirectory chooser;
    chooser.setWindowTitle("选择保存目录");
    QDir().mkpath(QString::fromStdString(env.path("Fee")));
    QDir().mkpath(QString::fromStdString(env.path("setting")));
    chooser.selectPath(QString::fromStdString(env.path("Fee")));
    activate(&chooser);
    pump(200);  // the folder tree fills in the background
    save(&chooser, "opendirectory");
  }
  {
    TfrmNote note;
    note.setText("拨号时间：2004-03-01 08:00:00\n挂断时间：2004-03-01 09:15:30\n接收字节：1,234,567\n"
                 "发送字节：234,567\n备注：月底结算前的最后一次连接。");
    activate(&note);
    save(&note, "note");
  }
}

TEST_F(KitRenders, Controls) {
  QWidget panel;
  panel.setAutoFillBackground(true);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, QColor(0xBA, 0xDA, 0xFE));
  panel.setPalette(pal);
  auto* layout = new QVBoxLayout(&panel);
  auto* link = new TRHttpLabel("点击这里访问我们的网站");
  auto* hovered = new TRHttpLabel("点击这里访问我们的网站（鼠标悬停）");
  auto* emboss = new TR3DLabel("12:34:56 北京时间");
  QFont f = emboss->font();
  f.setPixelSize(24);
  f.setBold(true);
  emboss->setFont(f);
  emboss->setFrontColor(Qt::white);
  emboss->setBackColor(QColor(0xBA, 0xDA, 0xFE).darker(150));
  emboss->setTransparent(true);
  emboss->setMinimumHeight(36);
  auto* picker = new TRFlatDateTimePicker;
  picker->setDate(QDate(2004, 3, 1));
  layout->addWidget(link);
  layout->addWidget(hovered);
  layout->addWidget(emboss);
  layout->addWidget(picker);
  panel.resize(300, 160);
  panel.show();
  pump();
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(hovered, &enter);
  save(&panel, "controls");
}

}  // namespace
}  // namespace tarrivo::kit
