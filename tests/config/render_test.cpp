// Renders every page of the configuration window into PNG files under the
// build tree (renders/toolbox/<language>-<page>.png) so their look can be
// reviewed, in Chinese and in English.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <functional>

#include "config/favpages.h"
#include "core/bookmarkfile.h"
#include "core/ipuserfile.h"
#include "core/webfilter.h"
#include "frmsetting_fixture.h"
#include "kit/notebook.h"
#include "platform/services.h"

namespace tarrivo::config {
namespace {

struct Language {
  const char* name;  // language file
  const char* acp;   // code page
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.name; }

class ToolboxRenders : public FrmSettingTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    FrmSettingTest::SetUp();
    setenv("TARRIVO_ACP", GetParam().acp, 1);
    platform::resetServices();
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + GetParam().name + "\n");
    // Places in the code page's own script: the records hold ANSI texts.
    const bool chinese = std::string(GetParam().acp) == "936";
    core::SaveIpUserList({{"202.096.000.000", "202.096.255.255", chinese ? "北京" : "Beijing",
                           chinese ? "北京市 电信" : "Beijing Telecom"},
                          {"061.128.000.000", "061.128.127.255", chinese ? "上海" : "Shanghai",
                           chinese ? "上海市 网通" : "Shanghai Netcom"}});
    core::WriteBookmarkFiles(
        {{"http://", "www.example.com/", chinese ? "新闻" : "News", chinese ? "例子" : "Example"},
         {"http://", "www.example.org/tools", chinese ? "工具" : "Tools", "Tools"},
         {"https://", "www.example.net/", chinese ? "工具" : "Tools", chinese ? "下载" : "Downloads"}});
    core::WriteFilterList(core::kFilterTitlesFile, {chinese ? "赌博" : "casino", chinese ? "彩票" : "lottery"});
    core::WritePopupList({{chinese ? "广告窗口" : "Advert", "http://ads.example.com/pop"}});
    QDir().mkpath(dir_);
  }
  bool chinese() const { return std::string(GetParam().acp) == "936"; }
  void TearDown() override {
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
  void save(const QString& page) {
    pump(30);
    const QImage img = form_->grab().toImage();
    const QString path = dir_ + "/" + QString::fromLatin1(GetParam().name).toLower() + "-" + page + ".png";
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 2000) << path.toStdString();
  }
  const QString dir_ = QStringLiteral(TOOLBOX_RENDER_DIR);
};

TEST_P(ToolboxRenders, EveryPage) {
  TFrmSetting& f = open({"a", "Second"});
  save("about");
  struct Shot {
    const char* name;
    std::function<void()> show;
  };
  auto sys2 = [&f](const char* page) { return [&f, page] { f.SYS_Step2(page); }; };
  const Shot shots[] = {
      {"tariff-menu", [&] { f.ISP_Step2(); }},
      {"plan-menu", [&] { f.OpenPlanMenu(-1); }},
      {"timing-menu",
       [&] {
         f.showContainer("network");
         f.container("nbkNetWork")->setActivePage("5");
         f.container("nbk_sys_step1")->setActivePage("menu");
       }},
      {"timing-corrections", [&] { f.container("nbk_sys_step1")->setActivePage("0"); }},
      {"monitoring", [&] { f.container("nbk_sys_step1")->setActivePage("1"); }},
      {"telecom", [&] { f.showContainer("telecom"); }},
      {"display", sys2("0")},
      {"startup", sys2("1")},
      {"autodial", sys2("2")},
      {"programs", sys2("3")},
      {"hotkeys", sys2("4")},
      {"favourites",
       [&] {
         f.SYS_Step2("5");
         f.favouritesPage()->VelquorButton2Click();
       }},
      {"webfilter", sys2("6")},
      {"webfilter-content", [&] { f.container("nbk_filter")->setActivePage("content"); }},
      {"webfilter-address", [&] { f.container("nbk_filter")->setActivePage("address"); }},
      {"webfilter-popup", [&] { f.container("nbk_filter")->setActivePage("popup"); }},
      {"optimise", sys2("7")},
      // The two lists no control shows, rendered for review.
      {"optimise-manu", [&] { f.container("nbk_NetOpti")->setActivePage("manu"); }},
      {"optimise-startup", [&] { f.container("nbk_NetOpti")->setActivePage("startup"); }},
      {"lan", sys2("8")},
      {"mail", [&] { f.SYS_Step3(); }},
      {"iplist",
       [&] {
         f.SYS_Step3();
         f.container("nbk_sys_step3")->setActivePage("3");
       }},
  };
  for (const auto& s : shots) {
    s.show();
    save(s.name);
  }
  {
    TfrmURLprop prop(form_.get());
    prop.edtURLName->setText(chinese() ? "新浪" : "Example");
    prop.edtURLAddr->setText("www.example.com/news");
    prop.edtURLKind->setText(chinese() ? "新闻" : "News");
    prop.edtURLhead->setText("http://");
    prop.show();
    pump(30);
    const QString path = dir_ + "/" + QString::fromLatin1(GetParam().name).toLower() + "-urlprop.png";
    ASSERT_TRUE(prop.grab().toImage().save(path)) << path.toStdString();
  }
  form_.reset();
  open({});
  save("reduced");
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolboxRenders,
                         ::testing::Values(Language{"Chinese", "936"}, Language{"English", "1252"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarrivo::config
