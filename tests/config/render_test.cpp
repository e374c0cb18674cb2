// Renders every page of the configuration window into PNG files under the
// build tree (renders/toolbox/<language>-<page>.png) so their look can be
// reviewed, in Chinese and in English.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <functional>

#include "core/ipuserfile.h"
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
      {"telecom-long-distance", [&] { f.container("nbk_phn_step2")->setActivePage("1"); }},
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
  // The account, tariff and telephone wizard pages.
  auto wizard = [&f](const char* book, const char* page) {
    return [&f, book, page] {
      const QString b = QString::fromLatin1(book);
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
      {"account-properties", wizard("nbk_isp_step1", "0")},
      {"account-users", wizard("nbk_isp_step1", "1")},
      {"tariff-balance", wizard("nbk_isp_step2", "balance")},
      {"tariff-monthbag", wizard("nbk_isp_step2", "monthbag")},
      {"tariff-bag-normal", wizard("nbk_isp_step2", "bag_normal")},
      {"tariff-bag-special", wizard("nbk_isp_step2", "bag_special")},
      {"tariff-monthlimited", wizard("nbk_isp_step2", "monthlimited")},
      {"tariff-normal", wizard("nbk_isp_step2", "monthNormal")},
      {"tariff-normal-ratio", wizard("nbk_isp_step2", "normal_ratio")},
      {"tariff-normal-over", wizard("nbk_isp_step2", "normal_over")},
      {"tariff-flux", wizard("nbk_isp_step2", "flux_standard")},
      {"tariff-finish", wizard("nbk_isp_step2", "finish")},
      {"phone-menu", wizard("nbk_isp_step3", "menu")},
      {"phone-normal", wizard("nbk_isp_step3", "a")},
      {"phone-fixed", wizard("nbk_isp_step3", "b")},
      {"phone-ratio", wizard("nbk_isp_step3", "phone_ratio")},
      {"phone-free-numbers", wizard("nbk_isp_step3", "freePhoneNumber")},
      {"holidays", wizard("nbk_isp_step3", "holiday")},
  };
  for (const auto& s : wizardShots) {
    s.show();
    save(s.name);
  }
  f.findChild<QAbstractButton*>("rbtnFlux")->click();
  wizard("nbk_isp_step2", "finish")();
  save("tariff-finish-traffic");
  form_.reset();
  open({});
  save("reduced");
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolboxRenders,
                         ::testing::Values(Language{"Chinese", "936"}, Language{"English", "1252"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarrivo::config
