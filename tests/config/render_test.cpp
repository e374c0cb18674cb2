// Renders every page of the configuration window into PNG files under the
// build tree (renders/toolbox/<language>-<page>.png) so their look can be
// reviewed, in Chinese and in English.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QToolBox>

#include <functional>

#include "config/helpers/favpages.h"
#include "core/accounts/mailstore.h"
#include "core/accounts/planstore.h"
#include "core/formats/bookmarkfile.h"
#include "core/formats/ipuserfile.h"
#include "core/formats/webfilter.h"
#include "core/settings/winreg.h"
#include "frmsetting_fixture.h"
#include "kit/notebook.h"
#include "platform/services.h"

namespace tarrivo::config {
namespace {

// One parameter of the render suite. The name is the language file written into language.ini, and,
// lowercased, it is the prefix of every image name. The code page goes into TARRIVO_ACP. Only
// "936" is treated as Chinese by the fixture's comparisons.
struct Language {
  const char* name;  // language file
  const char* acp;   // code page
};

// gtest calls this to print a Language in test names and failure messages, so only the name shows
// instead of the struct's raw bytes.
void PrintTo(const Language& l, std::ostream* os) { *os << l.name; }

// Runs once per Language. SetUp switches the code page and the language and seeds the text lists.
// openGroup and save then bring a page into view and grab the whole form into dir_.
class ToolboxRenders : public FrmSettingTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    FrmSettingTest::SetUp();
    // Overwrite flag 1 replaces the value left by another parameter. The variable is set before
    // the services are reset and before any record below is written, and TearDown unsets it again.
    setenv("TARRIVO_ACP", GetParam().acp, 1);
    platform::resetServices();
    // Written before any form is opened, so the window the test opens starts in this language.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + GetParam().name + "\n");
    // Places in the code page's own script: the records hold ANSI texts.
    const bool chinese = std::string(GetParam().acp) == "936";
    // Two IP ranges, so the IP list page has rows. The place and provider texts follow the code
    // page.
    core::SaveIpUserList({{"202.096.000.000", "202.096.255.255", chinese ? "北京" : "Beijing",
                           chinese ? "北京市 电信" : "Beijing Telecom"},
                          {"061.128.000.000", "061.128.127.255", chinese ? "上海" : "Shanghai",
                           chinese ? "上海市 网通" : "Shanghai Netcom"}});
    // Three bookmarks under two kinds: the second and third share a kind, so the favourites list
    // shows more than one bookmark in a kind.
    core::WriteBookmarkFiles(
        {{"http://", "www.example.com/", chinese ? "新闻" : "News", chinese ? "例子" : "Example"},
         {"http://", "www.example.org/tools", chinese ? "工具" : "Tools", "Tools"},
         {"https://", "www.example.net/", chinese ? "工具" : "Tools", chinese ? "下载" : "Downloads"}});
    // One title filter list and one popup entry, so the web filter pages render with rows rather
    // than empty.
    core::WriteFilterList(core::kFilterTitlesFile, {chinese ? "赌博" : "casino", chinese ? "彩票" : "lottery"});
    core::WritePopupList({{chinese ? "广告窗口" : "Advert", "http://ads.example.com/pop"}});
    // mkpath also creates missing parents and succeeds when the directory already exists, so
    // repeated runs can overwrite the images.
    QDir().mkpath(dir_);
  }
  // Same test as the local flag in SetUp and in the test body. It is used for the URL property
  // texts.
  bool chinese() const { return std::string(GetParam().acp) == "936"; }
  void TearDown() override {
    // Clears the code page and rebuilds the services without it, so later suites do not inherit
    // this parameter's code page.
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
  // Opens the navigation bar's group `header` (its page's object name), as
  // after a click on one of its buttons.
  void openGroup(const char* header) {
    // Every page whose object name matches is made current, so with duplicate names the last match
    // wins. When none matches, the current group stays as it was and the ASSERT fails.
    QToolBox* bar = form_->navigationBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->widget(i)->objectName() == QLatin1String(header)) bar->setCurrentIndex(i);
    ASSERT_EQ(bar->currentWidget()->objectName(), QLatin1String(header));
  }
  void save(const QString& page) {
    // Pending layout and paint events run before the grab. The path for English and "about" is
    // dir_ + "/english-about.png". An image of 2000 bytes or less counts as a failure, which
    // catches a nearly empty grab.
    pump(30);
    const QImage img = form_->grab().toImage();
    const QString path = dir_ + "/" + QString::fromLatin1(GetParam().name).toLower() + "-" + page + ".png";
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 2000) << path.toStdString();
  }
  // Taken from the TOOLBOX_RENDER_DIR compile definition, so the images land in the build tree.
  const QString dir_ = QStringLiteral(TOOLBOX_RENDER_DIR);
};

TEST_P(ToolboxRenders, EveryPage) {
  // Rows in the lists, so that the renders show them.
  const bool chinese = std::string(GetParam().acp) == "936";
  // Rows are written straight into the store before the window opens, so the lists load them. The
  // fields are start, stop, the schedule text in the window's language, and the connection
  // "Second" that open() is given below.
  core::RegKey::root("AutoDial", true)
      .setText("0", chinese ? "08:00|09:30|每周[星期一][星期五]拨号|Second"
                            : "08:00|09:30|Every week [Monday][Friday] dial|Second");
  core::RegKey::root("Program", true).setText("0", "/usr/bin/xclock|on|off|Second");
  core::WriteMailAccounts({{"pop.example.com", "alice", "secret"}});
  core::WriteMailFilter(core::kFilterLength, {"==5000", ">=5000"});
  core::WriteMailFilter(core::kFilterTitle, {"[广告]"});
  core::WriteTimeWindows("user1[1]", {{"08:00", "12:00"}, {"14:00", "18:00"}});
  core::WriteDialUsers("user1[1]", {{"carol", "secret"}});
  // The second argument names the connection the window opens on. The first grab is the form
  // exactly as it opens.
  TFrmSetting& f = open({"a", "Second"});
  save("about");
  // Each page with the group of the navigation bar that leads to it.
  struct Shot {
    const char* name;
    const char* group;
    std::function<void()> show;
  };
  // The page key is a string literal, so capturing its pointer is enough for the closure to
  // outlive this call.
  auto sys2 = [&f](const char* page) { return [&f, page] { f.SYS_Step2(page); }; };
  // Shows the plan step, then selects page "0" to "3" of its notebook.
  auto plan = [&f](const char* page) {
    return [&f, page] {
      f.ISP_Step4();
      f.container("nbk_isp_step4")->setActivePage(page);
    };
  };
  // Order matters: entries that only switch a notebook page rely on an earlier entry having shown
  // that notebook. For example, timing-corrections and monitoring follow timing-menu, which showed
  // the network container.
  const Shot shots[] = {
      {"tariff-menu", "navFee", [&] { f.ISP_Step2(); }},
      {"plan-menu", "navFee", [&] { f.OpenPlanMenu(-1); }},
      {"plan-limits", "navFee", plan("0")},
      {"plan-idle", "navFee", plan("1")},
      {"plan-sounds", "navFee", plan("2")},
      {"plan-windows", "navFee", plan("3")},
      {"timing-menu", "navSystem",
       [&] {
         // The network container and page "5" of nbkNetWork must be shown before the timing
         // notebook's menu page is visible.
         f.showContainer("network");
         f.container("nbkNetWork")->setActivePage("5");
         f.container("nbk_sys_step1")->setActivePage("menu");
       }},
      {"timing-corrections", "navSystem", [&] { f.container("nbk_sys_step1")->setActivePage("0"); }},
      {"monitoring", "navSystem", [&] { f.container("nbk_sys_step1")->setActivePage("1"); }},
      {"telecom", "navSystem", [&] { f.showContainer("telecom"); }},
      {"telecom-long-distance", "navSystem", [&] { f.container("nbk_phn_step2")->setActivePage("1"); }},
      {"display", "navSystem", sys2("0")},
      {"startup", "navSystem", sys2("1")},
      {"autodial", "navNet", sys2("2")},
      {"programs", "navNet", sys2("3")},
      {"hotkeys", "navNet", sys2("4")},
      {"favourites", "navHelpers",
       [&] {
         f.SYS_Step2("5");
         // Opens the bookmark view on the favourites page, so the seeded bookmarks appear.
         f.favouritesPage()->VelquorButton2Click();
       }},
      {"webfilter", "navHelpers", sys2("6")},
      {"webfilter-content", "navHelpers", [&] { f.container("nbk_filter")->setActivePage("content"); }},
      {"webfilter-address", "navHelpers", [&] { f.container("nbk_filter")->setActivePage("address"); }},
      {"webfilter-popup", "navHelpers", [&] { f.container("nbk_filter")->setActivePage("popup"); }},
      {"optimise", "navHelpers", sys2("7")},
      // The two lists no control shows, rendered for review.
      {"optimise-manu", "navHelpers", [&] { f.container("nbk_NetOpti")->setActivePage("manu"); }},
      {"optimise-startup", "navHelpers", [&] { f.container("nbk_NetOpti")->setActivePage("startup"); }},
      {"lan", "navSystem", sys2("8")},
      {"mail", "navHelpers", [&] { f.SYS_Step3(); }},
      {"mail-options", "navHelpers", [&] { f.container("nbk_sys_step3")->setActivePage("1"); }},
      {"mail-filters", "navHelpers", [&] { f.container("nbk_sys_step3")->setActivePage("2"); }},
      {"mail-filter-length", "navHelpers",
       [&] { f.findChild<kit::TNotebook*>("nbk_mailfilter")->setActivePage("length"); }},
      {"iplist", "navHelpers",
       [&] {
         f.SYS_Step3();
         f.container("nbk_sys_step3")->setActivePage("3");
       }},
  };
  // Each shot shows its page, then opens its navigation group so the bar matches the page, then
  // grabs the form.
  for (const auto& s : shots) {
    s.show();
    openGroup(s.group);
    save(s.name);
  }
  // The account, tariff and telephone wizard pages.
  auto wizard = [&f](const char* book, const char* page) {
    return [&f, book, page] {
      const QString b = QString::fromLatin1(book);
      // Picks the wizard step by notebook name. Any other name, here only nbk_isp_step2, shows the
      // tariff step.
      if (b == "nbk_isp_step1")
        f.ISP_Step1();
      else if (b == "nbk_isp_step3")
        f.ISP_Step3();
      else
        f.ISP_Step2();
      f.container(b)->setActivePage(QString::fromLatin1(page));
    };
  };
  const Shot wizardShots[] = {
      {"account-properties", "navFee", wizard("nbk_isp_step1", "0")},
      {"account-users", "navFee", wizard("nbk_isp_step1", "1")},
      {"tariff-balance", "navFee", wizard("nbk_isp_step2", "balance")},
      {"tariff-monthbag", "navFee", wizard("nbk_isp_step2", "monthbag")},
      {"tariff-bag-normal", "navFee", wizard("nbk_isp_step2", "bag_normal")},
      {"tariff-bag-special", "navFee", wizard("nbk_isp_step2", "bag_special")},
      {"tariff-monthlimited", "navFee", wizard("nbk_isp_step2", "monthlimited")},
      {"tariff-normal", "navFee", wizard("nbk_isp_step2", "monthNormal")},
      {"tariff-normal-ratio", "navFee", wizard("nbk_isp_step2", "normal_ratio")},
      {"tariff-normal-over", "navFee", wizard("nbk_isp_step2", "normal_over")},
      {"tariff-flux", "navFee", wizard("nbk_isp_step2", "flux_standard")},
      {"tariff-finish", "navFee", wizard("nbk_isp_step2", "finish")},
      {"phone-menu", "navFee", wizard("nbk_isp_step3", "menu")},
      {"phone-normal", "navFee", wizard("nbk_isp_step3", "a")},
      {"phone-fixed", "navFee", wizard("nbk_isp_step3", "b")},
      {"phone-ratio", "navFee", wizard("nbk_isp_step3", "phone_ratio")},
      {"phone-free-numbers", "navFee", wizard("nbk_isp_step3", "freePhoneNumber")},
      {"holidays", "navFee", wizard("nbk_isp_step3", "holiday")},
  };
  for (const auto& s : wizardShots) {
    s.show();
    openGroup(s.group);
    save(s.name);
  }
  // Switching the tariff type to traffic makes the finish page render its traffic variant, which
  // is grabbed under its own name.
  f.findChild<QAbstractButton*>("rbtnFlux")->click();
  wizard("nbk_isp_step2", "finish")();
  openGroup("navFee");
  save("tariff-finish-traffic");
  {
    // The URL property dialog is parented to the form and grabbed on its own rather than through
    // save(), so no size check applies. It is destroyed when the block ends.
    TfrmURLprop prop(form_->language(), form_.get());
    prop.edtURLName->setText(chinese ? "新浪" : "Example");
    prop.edtURLAddr->setText("www.example.com/news");
    prop.edtURLKind->setText(chinese ? "新闻" : "News");
    prop.edtURLhead->setText("http://");
    prop.show();
    pump(30);
    const QString path = dir_ + "/" + QString::fromLatin1(GetParam().name).toLower() + "-urlprop.png";
    ASSERT_TRUE(prop.grab().toImage().save(path)) << path.toStdString();
  }
  // The old form is destroyed first. Opened with no arguments, the window is rendered as
  // "reduced".
  form_.reset();
  open({});
  save("reduced");
}

// The lambda names the instances Chinese and English. gtest accepts only alphanumeric names, which
// these are.
INSTANTIATE_TEST_SUITE_P(Languages, ToolboxRenders,
                         ::testing::Values(Language{"Chinese", "936"}, Language{"English", "1252"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarrivo::config
