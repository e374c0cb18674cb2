// The month-end forecast in the monitor's texts: the tray tip's line, the
// plan styles of the status line, in both shipped languages; and renders of
// the tip as the tray keeps it, written to <build>/renders/monitor.
#include "monitor/meter/forecasttext.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "kit/tray.h"
#include "monitor/meter/displaytexts.h"
#include "monitor/meter/displaywords.h"

namespace tarrivo::monitor {
namespace {

core::TLanguage shipped(const char* name) {
  core::TLanguage lang;
  EXPECT_TRUE(lang.Load(std::string(TARRIVO_SOURCE_DIR) + "/data/setting/" + name + ".ln"));
  return lang;
}

core::ForecastResult twoAccounts() {
  core::ForecastResult r;
  core::AccountForecast a;
  a.account = "adsl8812[16300]";
  a.accountIndex = 0;
  a.enough = true;
  a.historyDays = 12;
  a.feeSoFar = 15.40L;
  a.forecast = 37.2L;
  a.low = 32.1L;
  a.high = 41.8L;
  core::AccountForecast b;
  b.account = "other[16900]";
  b.accountIndex = 1;
  b.historyDays = 2;
  r.accounts = {a, b};
  return r;
}

struct Language {
  const char* name;
  const char* tip;
  const char* notEnough;
};
constexpr Language kLanguages[] = {
    {"Chinese", "本月预计: 37.20元 (32.10–41.80元)", "本月预计: 历史不足"},
    {"English", "Month forecast: 37.20 (32.10–41.80)", "Month forecast: not enough history"},
};

class ForecastTextTest : public testing::TarrivoTest, public ::testing::WithParamInterface<Language> {};

TEST_P(ForecastTextTest, TipPlanAndStatusTexts) {
  const Language& l = GetParam();
  const core::TLanguage lang = shipped(l.name);
  const core::ForecastResult r = twoAccounts();
  EXPECT_EQ(ForecastTipText(&r, 0, &lang), l.tip);
  EXPECT_EQ(ForecastTipText(&r, 1, &lang), l.notEnough);
  EXPECT_EQ(ForecastTipText(nullptr, 0, &lang), "") << "no read yet";

  // The tip: the forecast of every account (as the month's line) follows
  // the month's line; with no account's history long enough the tip stays
  // as it was.
  const std::string tip = "M\rD\rT";
  EXPECT_EQ(WithTrayForecast(tip, &r, &lang), std::string("M\r") + l.tip + "\rD\rT");
  core::ForecastResult both = r;
  both.accounts[1] = both.accounts[0];
  both.accounts[1].accountIndex = 1;
  const std::string sum =
      std::string(l.name) == "Chinese" ? "本月预计: 74.40元 (64.20–83.60元)" : "Month forecast: 74.40 (64.20–83.60)";
  EXPECT_EQ(WithTrayForecast(tip, &both, &lang), "M\r" + sum + "\rD\rT");
  core::ForecastResult none = r;
  none.accounts.pop_back();
  none.accounts[0].enough = false;
  EXPECT_EQ(WithTrayForecast(tip, &none, &lang), tip);

  // Beside the plan's remaining texts only where a monthly limit exists.
  core::TUserSetPlan plan;
  core::TAccountTariff tariff;
  plan.monthFeeLimitOn = plan.monthTimeLimitOn = false;
  tariff.monthPackageOn = false;
  EXPECT_EQ(PlanForecastText(&r, 0, plan, tariff, &lang), "");
  plan.monthFeeLimitOn = true;
  EXPECT_EQ(PlanForecastText(&r, 0, plan, tariff, &lang), l.tip);
  plan.monthFeeLimitOn = false;
  tariff.monthPackageOn = true;
  tariff.packageOn = {true, false, false};
  EXPECT_EQ(PlanForecastText(&r, 1, plan, tariff, &lang), l.notEnough);

  DisplayTexts t;
  t.MonthFeeLeftText = "12.00";
  t.MonthTimeLeftText = "10:00:00";
  const DisplayWords words(lang, std::string(l.name) == "Chinese");
  const std::string plain = StatusLineFor(4, t, words);
  t.ForecastText = l.tip;
  EXPECT_EQ(StatusLineFor(4, t, words), plain + "; " + l.tip);
  EXPECT_EQ(StatusLineFor(1, t, words).find(l.tip), std::string::npos) << "only the plan styles";
}

// The tip as the tray keeps it (whole) with the design's month line
// first: the forecast survives the cut.
TEST_P(ForecastTextTest, RendersTheTrayTip) {
  const Language& l = GetParam();
  const core::TLanguage lang = shipped(l.name);
  const core::ForecastResult r = twoAccounts();
  const std::string month = lang.Label(39) + "128.50" + lang.Label(40) + "42:15:08";
  const std::string day = lang.Label(41) + "6.20" + lang.Label(42) + "02:10:45";
  const std::string kept =
      kit::trayTipText(WithTrayForecast(month + "\r" + day + "\r" + "总流量: 512.00MB", &r, &lang));
  EXPECT_EQ(kept.rfind(month + "\r" + l.tip, 0), 0u) << kept;

  QString text = QString::fromStdString(kept);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QLabel label(text);
  label.setStyleSheet(
      QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; "
                     "padding: 3px; }"));
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(12);
  label.setFont(font);
  label.adjustSize();
  QImage img(label.size(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  label.render(&img);
  const QString dir = QStringLiteral(TARRIVO_TEST_BUILD_DIR) + QStringLiteral("/renders/monitor");
  QDir().mkpath(dir);
  EXPECT_TRUE(img.save(dir + QStringLiteral("/tray_tip_forecast_") + QLatin1String(l.name) + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ForecastTextTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarrivo::monitor
