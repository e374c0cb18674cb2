// Renders every window of the kit into PNG files under the build tree
// (renders/kit/*.png) so their look can be reviewed.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/controls.h"
#include "kit/custform.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/msg.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "platform/services.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Runs the event loop in 10 ms slices until ms milliseconds have passed, so that shows, layouts
// and background work settle before a grab.
void pump(int ms = 30) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class KitRenders : public TarrivoTest {
 protected:
  // resetServices follows every change to TARRIVO_ACP, as useCodePage does, so services pick up
  // the new code page. Each test starts with 936.
  void SetUp() override {
    setenv("TARRIVO_ACP", "936", 1);
    platform::resetServices();
    QDir().mkpath(dir_);
  }
  // Resets services after removing the variable so later tests do not inherit a code page.
  void TearDown() override {
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
  // Saves the window as it is drawn; a shaped window keeps only its region.
  void save(QWidget* w, const QString& name, const QRegion& shape = {}) {
    w->show();
    pump();
    // The grab is converted to ARGB32 so that pixels outside the shape can be made fully
    // transparent.
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // An empty region means no shaping. Otherwise every pixel is tested; for example, a 200 by 100
    // window checks 20 000 points.
    if (!shape.isEmpty()) {
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (!shape.contains(QPoint(x, y))) img.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    const QString path = dir_ + "/" + name + ".png";
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    // A file of 200 bytes or less fails the test, as a render that produced next to nothing.
    EXPECT_GT(QFileInfo(path).size(), 200) << path.toStdString();
  }
  static void useCodePage(const char* cp) {
    setenv("TARRIVO_ACP", cp, 1);
    platform::resetServices();
  }
  // Calls both setActiveWindow and activateWindow, then pumps events, so tests can rely on the
  // window being active before a grab, as SkinnedForms asserts.
  void activate(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    pump();
  }
  // KIT_RENDER_DIR is a compile-time macro that names the output directory.
  const QString dir_ = QStringLiteral(KIT_RENDER_DIR);
};

// Renders one form per border style: a sizeable active one, a dialog that lost activation, a tool
// window, and a single-border form under code page 1252.
TEST_F(KitRenders, SkinnedForms) {
  {
    TCustForm form(TCustForm::bsSizeable);
    form.setWindowTitle("Orvane-ADSL计时计费管理");
    form.setClientSize(320, 160);
    // Children go on Client() with coordinates relative to it, not to the outer frame.
    auto* label = new QLabel("本月计时 12:34:56   本日计费 3.20元\n网络连接正常，按此钮试听声音...", form.Client());
    label->setGeometry(12, 12, 296, 60);
    auto* button = new QPushButton("确认", form.Client());
    button->setGeometry(120, 110, 80, 26);
    activate(&form);
    // Asserting here stops the test before an inactive caption could be saved under the active
    // name.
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
    // other is activated after form is shown, so form's caption is drawn inactive.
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
    // 1252 applies to this form only, and 936 is restored afterwards so the fixture's setting
    // holds again.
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

// Fills the client area with a plain label, a wrapped label and a pixmap label, then turns client
// painting on before the grab.
TEST_F(KitRenders, ClientPaintingOfTheCatcher) {
  TCustForm form(TCustForm::bsSingle);
  form.setWindowTitle("Havrel-Sitehaul（www.example.com）");
  form.setClientSize(451, 160);
  auto* a = new QLabel("请选择相关链接进行下载", form.Client());
  a->setGeometry(10, 10, 300, 20);
  auto* b =
      new QLabel("网页自动保存为纯文本，使用链接标题做为文件名 (file names come from link titles)", form.Client());
  // Wrapping at 150 pixels wide spreads the long mixed-language text over several lines within its
  // 110-pixel height.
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
  // MessagePopup gives the window that ShowMessagePopup opened.
  TfrmMsg* popup = MessagePopup();
  ASSERT_NE(popup, nullptr);
  // The popup has a window region, so save clears every pixel outside it.
  save(popup, "msg_popup", popup->windowRegion());
  // Pumping after the close lets it be processed before the test ends.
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
    // Two folders are created so the tree has entries to show, and Fee is then preselected.
    QDir().mkpath(QString::fromStdString(env.path("Fee")));
    QDir().mkpath(QString::fromStdString(env.path("setting")));
    chooser.selectPath(QString::fromStdString(env.path("Fee")));
    activate(&chooser);
    pump(200);  // the folder tree fills in the background
    save(&chooser, "opendirectory");
  }
  {
    TfrmNote note;
    note.setText(
        "拨号时间：2004-03-01 08:00:00\n挂断时间：2004-03-01 09:15:30\n接收字节：1,234,567\n"
        "发送字节：234,567\n备注：月底结算前的最后一次连接。");
    activate(&note);
    save(&note, "note");
  }
}

TEST_F(KitRenders, Controls) {
  QWidget panel;
  // A filled light-blue background lets the transparent embossed label show its two colours
  // against the panel.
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
  // darker(150) divides the panel colour's value by 1.5; for example, a value of 254 becomes about
  // 169.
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
  // A synthetic enter event at (2,2) puts the second link into its hover state without a real
  // mouse. It is sent after the panel is shown and before the grab.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(hovered, &enter);
  save(&panel, "controls");
}

TEST_F(KitRenders, ProgramChooser) {
  const QString dir = QString::fromStdString(env.path("app"));
  QDir().mkpath(dir + "/Foxmail");
  // Only names ending in vane get owner execute permission; readme.txt and setup.exe stay plain
  // files, as does the Foxmail folder made above.
  for (const char* name : {"mailvane", "popvane", "tinyvane", "readme.txt", "setup.exe"}) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    const bool program = QString(name).endsWith("vane");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (program ? QFile::ExeOwner : QFile::Permissions()));
  }
  // Each case pairs a code page with a pipe-separated filter and an output name, one Chinese and
  // one English.
  struct Case {
    const char* cp;
    const char* filter;
    const char* file;
  } cases[] = {
      {"936", "程序文件(*.EXE)|*.exe|命令文件(*.com)|*.com", "opendialog"},
      {"1252", "Programs(*.EXE)|*.exe|Commands(*.com)|*.com", "opendialog_english"},
  };
  for (const Case& c : cases) {
    useCodePage(c.cp);
    // ChooseProgramFile blocks in the dialog, so the grab is queued first and runs inside the
    // dialog's loop. It sizes the visible QFileDialog, waits, saves and rejects it, which lets
    // ChooseProgramFile return.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
          d->resize(560, 340);
          pump(400);  // the folder is read in the background
          save(d, c.file);
          d->reject();
        }
      }
    });
    ChooseProgramFile(dir, QString::fromUtf8(c.filter));
  }
}

TEST_F(KitRenders, MaskedEdits) {
  // Each field has a Chinese and an English label, a mask constant and a starting text; the last
  // one stays empty to show an unfilled mask.
  struct Field {
    const char* zh;
    const char* en;
    const char* mask;
    const char* value;
  } fields[] = {
      {"网费单价(元)", "Net fee (yuan)", kMask4d3, "2.4"},     {"包月费用(元)", "Monthly fee", kMask4d2, "100.00"},
      {"优惠时段", "Discount from", kMaskHHMM, "21:00"},       {"每月限时", "Monthly hours", kMaskHHHMM, "60:00"},
      {"折扣(%)", "Discount (%)", kMaskDigits2, "50"},         {"空闲秒数", "Idle seconds", kMaskDigits4, "120"},
      {"服务器地址", "Server", kMaskIPAddress, "192.168.0.1"}, {"电话号码", "Phone number", kMaskNumber8, "163"},
      {"信件长度(字节)", "Mail length", kMaskLength7, "5000"}, {"未填写", "Left empty", kMask4d2, ""},
  };
  for (const char* cp : {"936", "1252"}) {
    useCodePage(cp);
    const bool zh = std::string(cp) == "936";
    TCustForm form(TCustForm::bsDialog);
    form.setWindowTitle(zh ? "计费标准" : "Tariff");
    // Each row is 26 pixels, so the ten fields give a client height of 10 + 260 = 270.
    form.setClientSize(300, 10 + 26 * static_cast<int>(std::size(fields)));
    int y = 10;
    for (const Field& f : fields) {
      auto* label = new QLabel(QString::fromUtf8(zh ? f.zh : f.en), form.Client());
      label->setGeometry(10, y + 3, 120, 18);
      auto* edit = new TMaskEdit(QString::fromUtf8(f.mask), form.Client());
      edit->setGeometry(135, y, 150, 22);
      edit->setText(QString::fromUtf8(f.value));
      y += 26;
    }
    activate(&form);
    save(&form, zh ? "maskedit" : "maskedit_english");
  }
  // The loop ends on 1252, so 936 is restored.
  useCodePage("936");
}

TEST_F(KitRenders, NotebookWithTabStrip) {
  for (const char* cp : {"936", "1252"}) {
    useCodePage(cp);
    const bool zh = std::string(cp) == "936";
    TCustForm form(TCustForm::bsDialog);
    form.setWindowTitle(zh ? "邮件检测" : "Mail check");
    form.setClientSize(360, 200);
    // The tab strip and the notebook are separate widgets until bindNotebook ties them, after
    // which the tab index picks the page.
    auto* tabs = new TTabStrip(zh ? QStringList{"邮箱帐号", "邮件操作", "过滤条件", "IP→地址"}
                                  : QStringList{"Mailboxes", "Actions", "Filters", "IP → place"},
                               form.Client());
    tabs->setGeometry(8, 8, 344, 26);
    // Pages are named "0" to "3" and can be found by index or by name, as page("2") below shows.
    auto* nbk = new TNotebook({"0", "1", "2", "3"}, form.Client());
    nbk->setGeometry(8, 34, 344, 158);
    nbk->setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < 4; ++i) {
      auto* text = new QLabel(tabs->tabText(i), nbk->page(i));
      text->setGeometry(12, 12, 300, 20);
    }
    auto* filters = new QTreeWidget(nbk->page("2"));
    filters->setGeometry(12, 36, 320, 110);
    filters->setHeaderLabels({zh ? "拒收的主题" : "Refused subjects"});
    for (const char* t : {"==5000", "[广告]", "免费"})
      filters->addTopLevelItem(new QTreeWidgetItem({QString::fromUtf8(t)}));
    // Binding comes after the pages are filled. Choosing tab 2 must then make page "2" active,
    // which is asserted before saving.
    tabs->bindNotebook(nbk);
    tabs->setCurrentIndex(2);
    activate(&form);
    ASSERT_EQ(nbk->ActivePage(), QString("2"));
    save(&form, zh ? "notebook" : "notebook_english");
  }
  useCodePage("936");
}

TEST_F(KitRenders, TextsFromTheLanguageFile) {
  // Both files give a font and texts for keys 0, 1, 9, 13, 19, 20, 27 and 28 of section
  // Control_Downplan, and neither has key 99.
  env.writeFile("setting\\Chinese.ln",
                "[language]\nFontName=WenQuanYi Micro Hei\n[Control_Downplan]\n0=下载页面\n1=文件类型\n"
                "9=使用代理服务器\n13=网页转换为纯文本\n19=开始下载\n20=抓取链接\n27=标题\n28=地址\n");
  env.writeFile("setting\\English.ln",
                "[language]\nFontName=DejaVu Sans\n[Control_Downplan]\n0=Pages\n1=File types\n"
                "9=Use a proxy server\n13=Save pages as plain text\n19=Start\n20=Grasp links\n27=Title\n28=Address\n");
  // Each entry maps a key to a control name; a bracketed index such as lvLinks[0] names a column
  // header of that control.
  constexpr ControlText texts[] = {
      {"0", "Label1"},    {"1", "Label2"},      {"9", "chkProxy"},    {"13", "chkHtml2Text"}, {"19", "btnStart"},
      {"20", "btnGrasp"}, {"27", "lvLinks[0]"}, {"28", "lvLinks[1]"}, {"99", "btnStop"},  // missing in both files: the
                                                                                          // control's own text stays
  };
  for (const char* language : {"Chinese", "English"}) {
    useCodePage(std::string(language) == "Chinese" ? "936" : "1252");
    TCustForm form(TCustForm::bsDialog);
    form.setWindowTitle("Havrel-Sitehaul");
    form.setClientSize(360, 210);
    // Sets the object name that ApplyLanguageTexts looks up, together with the geometry.
    auto add = [&](QWidget* w, const char* name, QRect r) {
      w->setObjectName(name);
      w->setGeometry(r);
    };
    add(new QLabel("Label1", form.Client()), "Label1", {10, 10, 160, 20});
    add(new QLabel("Label2", form.Client()), "Label2", {180, 10, 160, 20});
    add(new QCheckBox("chkProxy", form.Client()), "chkProxy", {10, 34, 170, 20});
    add(new QCheckBox("chkHtml2Text", form.Client()), "chkHtml2Text", {180, 34, 170, 20});
    auto* links = new QTreeWidget(form.Client());
    add(links, "lvLinks", {10, 60, 340, 100});
    links->setHeaderLabels({"lvLinks0", "lvLinks1"});
    links->setColumnWidth(0, 150);
    links->addTopLevelItem(new QTreeWidgetItem({"Tarrivo", "http://www.example.com/"}));
    add(new QPushButton("btnGrasp", form.Client()), "btnGrasp", {10, 172, 100, 26});
    add(new QPushButton("btnStart", form.Client()), "btnStart", {130, 172, 100, 26});
    add(new QPushButton("停止", form.Client()), "btnStop", {250, 172, 100, 26});
    // Rewritten on each pass so that loading picks the language of that pass.
    env.writeFile("setting\\language.ini", std::string("[Now]\nlangset=") + language + "\n");
    core::TLanguage lang;
    ASSERT_TRUE(lang.LoadCurrent("Chinese"));
    ApplyLanguageFont(&form, lang);
    const AppliedTexts r = ApplyLanguageTexts(&form, lang, "Control_Downplan", texts);
    // missingControls lists named controls absent from the form, and all nine named here exist.
    ASSERT_TRUE(r.missingControls.isEmpty());
    activate(&form);
    save(&form, std::string(language) == "Chinese" ? "langtexts" : "langtexts_english");
  }
  useCodePage("936");
}

}  // namespace
}  // namespace tarrivo::kit
