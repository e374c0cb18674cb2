// Renders every page of the configuration window into PNG files under the
// build tree (renders/toolbox/<language>-<page>.png) so their look can be
// reviewed, in Chinese and in English.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <functional>

#include "core/ipuserfile.h"
#include "core/mailstore.h"
#include "core/planstore.h"
#include "core/winreg.h"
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
    QDir().mkpath(dir_);
  }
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
  // Rows in the lists, so that the renders show them.
  const bool chinese = std::string(GetParam().acp) == "936";
  core::RegKey::root("AutoDial", true)
      .setText("0", chinese ? "08:00|09:30|每周[星期一][星期五]拨号|Second"
                            : "08:00|09:30|Every week [Monday][Friday] dial|Second");
  core::RegKey::root("Program", true).setText("0", "/usr/bin/xclock|on|off|Second");
  core::WriteMailAccounts({{"pop.example.com", "alice", "secret"}});
  core::WriteMailFilter(core::kFilterLength, {"==5000", ">=5000"});
  core::WriteMailFilter(core::kFilterTitle, {"[广告]"});
  core::WriteTimeWindows("user1[1]", {{"08:00", "12:00"}, {"14:00", "18:00"}});
  core::WriteDialUsers("user1[1]", {{"carol", "secret"}});
  TFrmSetting& f = open({"a", "Second"});
  save("about");
  struct Shot {
    const char* name;
    std::function<void()> show;
  };
  auto sys2 = [&f](const char* page) { return [&f, page] { f.SYS_Step2(page); }; };
  auto plan = [&f](const char* page) {
    return [&f, page] {
      f.ISP_Step4();
      f.container("nbk_isp_step4")->setActivePage(page);
    };
  };
  const Shot shots[] = {
      {"tariff-menu", [&] { f.ISP_Step2(); }},
      {"plan-menu", [&] { f.OpenPlanMenu(-1); }},
      {"plan-limits", plan("0")},
      {"plan-idle", plan("1")},
      {"plan-sounds", plan("2")},
      {"plan-windows", plan("3")},
      {"account-properties",
       [&] {
         f.ISP_Step1();
         f.container("nbk_isp_step1")->setActivePage("0");
       }},
      {"account-users", [&] { f.container("nbk_isp_step1")->setActivePage("1"); }},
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
      {"favourites", sys2("5")},
      {"webfilter", sys2("6")},
      {"optimise", sys2("7")},
      {"lan", sys2("8")},
      {"mail", [&] { f.SYS_Step3(); }},
      {"mail-options", [&] { f.container("nbk_sys_step3")->setActivePage("1"); }},
      {"mail-filters", [&] { f.container("nbk_sys_step3")->setActivePage("2"); }},
      {"mail-filter-length", [&] { f.findChild<kit::TNotebook*>("nbk_mailfilter")->setActivePage("length"); }},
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
  form_.reset();
  open({});
  save("reduced");
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolboxRenders,
                         ::testing::Values(Language{"Chinese", "936"}, Language{"English", "1252"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarrivo::config
