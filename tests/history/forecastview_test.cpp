// The month-end forecast view of the analysis page: its table per account
// and its chart, rendered in Chinese and English to
// <build>/renders/browser/<language>-forecast.png.
#include "history/forecastview.h"

#include <QDir>
#include <QImage>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "core/pricing/phonefee.h"
#include "core/records_fixture.h"

namespace tarrivo::history {
namespace {

// One shipped language: the name of its file under data/setting, which also suffixes the test name
// and prefixes the picture, and the exact text its table shows when history is too short.
struct Language {
  const char* name;
  const char* notEnough;
};

class ForecastViewTest : public testing::TarrivoTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    env.importRegistry(testing::kPricingRegistry);
    env.importRegistry(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\balance]\n"
        "\"PhoneBalance\"=dword:00000001\n");
    // Ten days of uneven evenings for alice (3.00 an hour), one connection
    // of carol's on the 9th.
    std::vector<core::FeeRecordBytes> days;
    // Alice's evening on day d starts at 20:00 and lasts 40 + (d*37)%70 minutes, so 40 to 109
    // minutes. For d=1 that is 77 minutes, ending 21:17; for d=2, 74%70=4 gives 44 minutes, ending
    // 20:44.
    for (int d = 1; d <= 10; ++d) {
      const int minutes = 40 + (d * 37) % 70;
      days.push_back(testing::historyRecord(2004, 3, d, 20, 0, 0, 20 + minutes / 60, minutes % 60, 0));
    }
    // Carol's single connection gives the table its second row.
    days.push_back(testing::historyRecord(2004, 3, 9, 9, 0, 0, 9, 45, 0, "carol[16900]"));
    env.writeFile("Fee/ThisMon.fic", testing::historyBytes(days));
  }

  // Builds the forecast for both accounts from the Fee folder as seen at `now`, with holidays and
  // special days loaded using the month and day words.
  core::ForecastResult forecastAt(core::TDateTime now) {
    core::ForecastInput input;
    input.recordDir = env.path("Fee");
    input.accountNames = {"alice[16300]", "carol[16900]"};
    input.defaultAccount = "alice[16300]";
    core::LoadSpecialLists(input.holidays, input.specials, "月", "日");
    input.now = now;
    return core::ForecastAccounts(input);
  }
};

TEST_P(ForecastViewTest, ShowsEachAccountAndRendersTheChart) {
  core::TLanguage lang;
  ASSERT_TRUE(lang.Load(std::string(TARRIVO_SOURCE_DIR) + "/data/setting/" + GetParam().name + ".ln"));
  TForecastView view;
  view.SetLanguage(lang);
  // At 9:30 on the 11th, all ten of alice's evenings lie in the past.
  core::ForecastResult result = forecastAt(core::EncodeDateTime(2004, 3, 11, 9, 30, 0));
  ASSERT_EQ(result.accounts.size(), 2u);
  // Copied before the result is moved into the view, so its figures stay available to compare the
  // table against.
  const core::AccountForecast alice = result.accounts[0];
  ASSERT_TRUE(alice.enough);
  view.ShowForecast(std::move(result));

  const auto* table = view.findChild<QTableWidget*>(QStringLiteral("gridForecast"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 2);
  auto text = [&](int row, int column) { return table->item(row, column)->text().toStdString(); };
  EXPECT_EQ(text(0, 0), "alice[16300]");
  EXPECT_EQ(text(0, 1), core::ForecastAmountText(alice.feeSoFar));
  EXPECT_EQ(text(0, 2), core::ForecastAmountText(alice.forecast));
  // The range column joins low and high with an en dash.
  EXPECT_EQ(text(0, 3), core::ForecastAmountText(alice.low) + "–" + core::ForecastAmountText(alice.high));
  // Column 4 is alice's count of days with history; column 5 is the last day of the month.
  EXPECT_EQ(text(0, 4), "10");
  EXPECT_EQ(text(0, 5), "2004-03-31");
  EXPECT_LT(alice.low, alice.forecast);
  EXPECT_GT(alice.high, alice.forecast);

  view.resize(640, 420);
  view.show();
  const QImage image = view.grab().toImage();
  QDir().mkpath(QStringLiteral(HISTORY_RENDER_DIR));
  EXPECT_TRUE(image.save(QStringLiteral(HISTORY_RENDER_DIR) + QLatin1Char('/') +
                         QString::fromLatin1(GetParam().name).toLower() + QStringLiteral("-forecast.png")));

  // Two days in: no figures, the view says why.
  view.ShowForecast(forecastAt(core::EncodeDateTime(2004, 3, 3, 12, 0, 0)));
  // At noon on the 3rd, only the evenings of the 1st and 2nd have begun, so the day count is 2 and
  // the forecast column holds the language's not-enough text.
  EXPECT_EQ(text(0, 2), GetParam().notEnough);
  EXPECT_EQ(text(0, 4), "2");
}

// Runs the test once per shipped language, naming each run after its language file.
INSTANTIATE_TEST_SUITE_P(Shipped, ForecastViewTest,
                         ::testing::Values(Language{"Chinese", "历史不足，暂无预计"},
                                           Language{"English", "Not enough history for a forecast"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

// The browser's analysis page holds the view.
class BrowserForecastPage : public BrowserTest {};

TEST_F(BrowserForecastPage, TheAnalysisPageHoldsTheForecast) {
  const auto form = open();
  EXPECT_NE(form->findChild<TForecastView*>(QStringLiteral("ForecastView")), nullptr);
}

}  // namespace
}  // namespace tarrivo::history
