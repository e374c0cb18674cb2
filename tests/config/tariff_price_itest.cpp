// The tariff wizard end to end: pages driven as a user would, the tariff
// saved, then the console companion prices a small record file with it and
// gives the fee worked out by hand.
#include <sys/stat.h>

#include <QDateEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "config/tariff/tariffpages.h"
#include "config/telephone/phonepages.h"
#include "core/cli_run.h"
#include "core/records_fixture.h"
#include "frmsetting_fixture.h"
#include "kit/entrydialog.h"
#include "kit/maskedit.h"
#include "platform/ras.h"

namespace tarrivo::config {
namespace {

using testing::table;
using testing::tarrivo;

// Matches the phonebook entry written in SetUp: user alice, phone number 16900.
constexpr const char* kAccount = "alice[16900]";
// Columns of `tarrivo price`.
constexpr std::size_t kPhoneFee = 6;
// Zero-based columns of the rows that price() returns.
constexpr std::size_t kNetFee = 8;
constexpr std::size_t kNetMark = 11;

// The record's bytes as a string, so several records can be concatenated into one file.
std::string raw(const core::TFeeRecord& r) {
  const core::FeeRecordBytes b = core::EncodeFeeRecord(r);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

class TariffPriceRun : public FrmSettingTest {
 protected:
  void SetUp() override {
    FrmSettingTest::SetUp();
    // The phonebook entry ties alice to number 16900. The three records of 48000 each fall on two
    // days and two times of day, so discount windows and holidays can change their fees.
    env.writeFile("rasphone.pbk", "[Demo ISP]\nPhoneNumber=16900\nUserName=alice\nDevice=sim\n");
    // Tuesday 2 March 2004 10:00-10:30 and 22:00-22:30, Wednesday 3 March
    // 10:00-10:30; each 3.5 MB.
    env.writeFile("Fee/ThisMon.fic", raw(testing::pricingRecord(2004, 3, 2, 10, 0, 0, 10, 30, 0, kAccount, 48000)) +
                                         raw(testing::pricingRecord(2004, 3, 2, 22, 0, 0, 22, 30, 0, kAccount, 48000)) +
                                         raw(testing::pricingRecord(2004, 3, 3, 10, 0, 0, 10, 30, 0, kAccount, 48000)));
  }
  TTariffPages& openPages() {
    // The listing source is empty. The window is shown and events are pumped so its pages are laid
    // out before use.
    form_ = std::make_unique<TFrmSetting>(SettingSources{{"a"}, {}});
    form_->notify = [this](const QString& text, const QString& caption) { notices_ << caption + ":" + text; };
    form_->show();
    pump();
    return *form_->tariffPages();
  }
  // The rows of `tarrivo price` for the period's files, without the header.
  std::vector<std::vector<std::string>> price() {
    // Exit code 0 is expected, and the header row is dropped. The same files give the same rows,
    // which SavingANewAccountWithoutEditsChangesNoPrice relies on.
    const testing::CommandRun run = tarrivo({"price", "--totals"});
    EXPECT_EQ(run.rc, 0) << run.out;
    auto rows = table(run.out);
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
  }
  // The net fee column of each row that is long enough to have it.
  std::vector<std::string> netFees() {
    std::vector<std::string> out;
    for (const auto& r : price())
      if (r.size() > kNetFee) out.push_back(r[kNetFee]);
    return out;
  }
  void type(kit::TMaskEdit* e, const char* text) { e->setText(QString::fromUtf8(text)); }
  // The telephone menu with the line free, then the finish page and its save.
  void freeLineAndSave() {
    // Leaves the telephone menu by choosing a free line, then saves on the finish page.
    EXPECT_EQ(form_->activePage("nbk_isp_step3"), "menu");
    click("rbPhoneFree");
    click("btnPhoneMenuNext");
    EXPECT_EQ(form_->activePage("nbk_isp_step2"), "finish");
    click("btnSaveTariff");
  }
};

TEST_F(TariffPriceRun, TimeTariffWithADiscountWindowAndAHoliday) {
  openPages();
  click("rbtnNormal");
  click("btnStart");
  click("btnBalanceNext");
  ASSERT_EQ(form_->activePage("nbk_isp_step2"), "monthNormal");
  type(child<kit::TMaskEdit>("meNet"), "2.4");  // 2.40 per 60 minutes
  type(child<kit::TMaskEdit>("encounter"), "60");
  child<QComboBox>("cbIhour")->setCurrentIndex(1);
  child<QCheckBox>("chkFirstNet")->setChecked(false);
  child<QCheckBox>("chkNholiday")->setChecked(true);
  click("btnNormalRatio");
  type(child<kit::TMaskEdit>("meNrt0"), "22:00");
  type(child<kit::TMaskEdit>("meNrt1"), "23:00");
  type(child<kit::TMaskEdit>("meNrate"), "40");  // 40 % off from 22:00 to 23:00
  click("btnNetAgioAdd");
  type(child<kit::TMaskEdit>("meNrate"), "50");  // the holiday half price
  click("btnNormalRatioBack");
  click("btnNetHoliday");
  ASSERT_EQ(form_->activePage("nbk_isp_step3"), "holiday");
  // One holiday on 3 March 2004, lasting one day, so only the Wednesday record gets the holiday
  // rate.
  child<QLineEdit>("edtHolidayName")->setText(QStringLiteral("测试节"));
  child<QDateEdit>("edtHolidayDate")->setDate(QDate(2004, 3, 3));
  type(child<kit::TMaskEdit>("mehlday"), "1");
  click("SpeedButton8");
  click("dxButton31");
  ASSERT_EQ(form_->activePage("nbk_isp_step2"), "monthNormal");
  click("btnNormalNext");
  freeLineAndSave();
  // 30 min at 0.04 = 1.20; in the window 60 % of it = 0.72; the holiday half = 0.60.
  EXPECT_EQ(netFees(), (std::vector<std::string>{"1.2000", "0.7200", "0.6000"}));
  // A free line puts no telephone charge on any of the three connections.
  const auto rows = price();
  ASSERT_GE(rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i][kPhoneFee], "0.0000") << i;
}

TEST_F(TariffPriceRun, PackageTariff) {
  openPages();
  click("rbtnMonthBag");
  click("btnStart");
  click("btnBalanceNext");
  ASSERT_EQ(form_->activePage("nbk_isp_step2"), "monthbag");
  click("rbBagNormal");
  click("btnMonthbagNext");
  ASSERT_EQ(form_->activePage("nbk_isp_step2"), "bag_normal");
  while (child<QTreeWidget>("lvBags")->topLevelItemCount() > 0) click("btnBagDelete");
  // The default bags are deleted first, so the new bag of 50.00 for 10 hours is the only one,
  // checked and charged by the second. That is 5.00 an hour, so 30 minutes cost 2.50.
  type(child<kit::TMaskEdit>("meMonth"), "50");
  type(child<kit::TMaskEdit>("meHour"), "10");
  click("btnBagAdd");
  child<QTreeWidget>("lvBags")->topLevelItem(0)->setCheckState(0, Qt::Checked);
  click("chkMonthCalc_sec");
  click("btnBagNormalNext");
  freeLineAndSave();
  // 50.00 for 10 hours, by the second: 30 minutes are 2.50.
  EXPECT_EQ(netFees(), (std::vector<std::string>{"2.5000", "2.5000", "2.5000"}));
}

TEST_F(TariffPriceRun, CapTariff) {
  openPages();
  click("rbtnMonthLimited");
  click("btnStart");
  click("btnBalanceNext");
  // Three rows for the connections plus one more. Each connection row carries the cap mark.
  type(child<kit::TMaskEdit>("meBigMonth"), "80");
  click("btnLimitedNext");
  freeLineAndSave();
  // Under the cap every connection is marked and its own charge is 0.
  const auto rows = price();
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i][kNetFee], "0.0000") << i;
    EXPECT_EQ(rows[i][kNetMark], std::to_string(core::kNetMarkCap)) << i;
  }
}

TEST_F(TariffPriceRun, TrafficTierTariff) {
  openPages();
  click("rbtnFlux");
  click("btnStart");
  click("btnBalanceNext");
  ASSERT_EQ(form_->activePage("nbk_isp_step2"), "flux_standard");
  // The base is 10.00 for 2 MB, or 5.00 a MB. One tier runs from 0 to 100 MB at 0.50 a MB.
  type(child<kit::TMaskEdit>("meFluxBaseFee"), "10");  // 10.00 for the first 2 MB
  type(child<kit::TMaskEdit>("meFluxBaseBytes"), "2");
  type(child<kit::TMaskEdit>("meFlux0"), "0");
  type(child<kit::TMaskEdit>("meFlux1"), "100");
  type(child<kit::TMaskEdit>("meFluxMoney"), "0.5");
  click("btnFluxAdd");
  child<QTreeWidget>("lvFlux")->topLevelItem(0)->setCheckState(0, Qt::Checked);
  click("btnFluxNext");
  click("btnSaveTariff");
  // 4 MB each (3.5 rounded up). The first: 2 MB of the allowance at 5.00 and
  // 2 MB of the tier at 0.50 = 11.00; then 4 MB of the tier = 2.00 each.
  EXPECT_EQ(netFees(), (std::vector<std::string>{"11.0000", "2.0000", "2.0000"}));
}

TEST_F(TariffPriceRun, SavingANewAccountWithoutEditsChangesNoPrice) {
  // Adds a telephone call record. Pricing before and after an untouched save must match row for
  // row.
  env.writeFile("Fee/AutoGet.fic",
                raw(testing::pricingRecord(2004, 3, 2, 20, 55, 0, 21, 5, 30, "88001234", core::kLinePhoneCall)));
  const auto before = price();
  ASSERT_EQ(before.size(), 5u);
  openPages();
  click("btnSaveTariff");
  close();
  EXPECT_EQ(price(), before);
}

TEST_F(TariffPriceRun, DomesticCallPricedWithAnEditedSeedRate) {
  // Only the domestic call remains: 10:00 to 10:05 on a 010 number.
  env.writeFile("Fee/ThisMon.fic", "");
  env.writeFile("Fee/AutoGet.fic",
                raw(testing::pricingRecord(2004, 3, 2, 10, 0, 0, 10, 5, 0, "01088001234", core::kLinePhoneCall)));
  openPages();
  // Index 1 lists the domestic codes. Searching finds 010 and sets its fee to 0.50 a minute before
  // the store button.
  child<QComboBox>("cbxPhone")->setCurrentIndex(1);
  ASSERT_GT(child<QTreeWidget>("lvCountry")->topLevelItemCount(), 2) << "the shipped feecity.ini";
  child<QLineEdit>("edtSearch")->setText(QStringLiteral("北京"));
  EXPECT_EQ(child<QLineEdit>("edtCncode")->text(), "010");
  child<kit::TMaskEdit>("edFee")->setText("0.5");
  click("SpeedButton24");
  close();
  const auto rows = price();
  ASSERT_EQ(rows.size(), 2u);
  // Five minutes at 0.50 a minute, outside both discount windows.
  EXPECT_EQ(rows[0][kPhoneFee], "2.5000");
  // Column 3 holds the line type, which for this call is domestic.
  EXPECT_EQ(rows[0][3], std::to_string(core::kLineDomestic));
}

}  // namespace
}  // namespace tarrivo::config

namespace tarrivo::config {
namespace {

// The account buttons reach the kit's entry dialog through the platform hook;
// what it stores is what the console lists and what the pages show.
TEST_F(TariffPriceRun, EntryDialogStoresTheEntryAndKeepsThePasswordApart) {
  // Installs the kit's dialogs as the platform hook. The zero timer fires inside the event loop
  // the click enters, where the dialog is the active modal widget. ran shows that it fired before
  // the click returned.
  kit::InstallPhonebookEntryDialogs();
  openPages();
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<kit::TEntryDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ran = true;
    d->edtEntryName->setText("Night Line");
    d->edtPhoneNumber->setText("16800");
    d->cbxDevice->setCurrentText("pppd:/etc/evil");
    // A device peer given as a path makes apply() return a message. A plain peer name is then
    // accepted.
    EXPECT_FALSE(d->apply().isEmpty()) << "a peer is a name, not a path";
    d->cbxDevice->setCurrentText("pppd:night");
    d->edtUser->setText("bob");
    d->edtPassword->setText("pa55word");
    d->accept();
  });
  click("sbtn0");
  EXPECT_TRUE(ran);
  platform::setPhonebookEntryDialogs({}, {});
  const testing::CommandRun list = tarrivo({"ras", "list"});
  EXPECT_NE(list.out.find("Night Line"), std::string::npos) << list.out;
  // The phonebook names the peer's device but does not hold the password. The password is kept in
  // a separate file readable and writable only by its owner (mode 0600).
  const std::string book = env.readFile("rasphone.pbk");
  EXPECT_NE(book.find("Device=pppd:night"), std::string::npos) << book;
  EXPECT_EQ(book.find("pa55word"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(env.path("rasphone.pbk.pwd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  platform::RASDIALPARAMSA params;
  params.szEntryName = "Night Line";
  bool hasPassword = false;
  // Reading the entry's dial parameters returns both the user and the password.
  ASSERT_EQ(platform::RasGetEntryDialParamsA("", &params, &hasPassword), 0u);
  EXPECT_EQ(params.szUserName, "bob");
  EXPECT_EQ(params.szPassword, "pa55word");
}

}  // namespace
}  // namespace tarrivo::config

namespace tarrivo::config {
namespace {

TEST_F(TariffPriceRun, ManualSettlementAfterYesMovesTheAccountsRecords) {
  TTariffPages& p = openPages();
  child<QCheckBox>("chkCanPhone")->setChecked(false);
  int asked = 0;
  // The first settlement is declined and the second accepted. Only the accepted one moves the
  // three records out of ThisMon.fic into the current month's file and produces a notice.
  p.ask = [&](const QString&, const QString&) { return ++asked == 2; };  // no, then yes
  click("SpeedButton15");
  EXPECT_EQ(core::FeeRecordCount(env.path("Fee/ThisMon.fic")), 3u);
  click("SpeedButton15");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(core::FeeRecordCount(env.path("Fee/ThisMon.fic")), 0u);
  EXPECT_EQ(core::FeeRecordCount(env.path("Fee/" + core::MonthFileName(core::Today()))), 3u);
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].startsWith(QStringLiteral("信息！:"))) << notices_[0].toStdString();
}

}  // namespace
}  // namespace tarrivo::config
