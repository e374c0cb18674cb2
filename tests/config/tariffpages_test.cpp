// The account and tariff pages: load and save through the catalogue, the
// wizard's path and rules, the lists, the holiday page, the tariff models and
// the tariff chart.
#include <QDateEdit>
#include <QElapsedTimer>

#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>

#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpages.h"
#include "config/telephone/phonepages.h"
#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "frmsetting_fixture.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"

namespace tarrivo::config {
namespace {

namespace settings = core::settings;
constexpr const char* kAccount = "alice[16900]";

// Gives each test one dialled connection to price. The helpers read back what the pages stored,
// straight from the settings rather than through the pages.
class TariffPagesTest : public FrmSettingTest {
 protected:
  void SetUp() override {
    FrmSettingTest::SetUp();
    // Written after the base SetUp and before any open(), so the form finds the "Demo ISP" entry
    // when it builds its connection list.
    env.writeFile("rasphone.pbk", "[Demo ISP]\nPhoneNumber=16900\nUserName=alice\nDevice=sim\n");
  }
  TTariffPages& pages() { return *form_->tariffPages(); }
  // Reads the tariff through the core loader, not the pages. A save can then be checked against
  // how the rest of the program would read it back.
  core::TAccountTariff tariff() {
    core::TAccountTariff t;
    core::LoadAccountTariff(kAccount, t, {kAccount});
    return t;
  }
  // Returns "<absent>" for a missing value, so a failed expectation prints that marker instead of
  // an empty string that could pass for a stored one.
  std::string stored(const settings::SettingKey& key, const char* name) {
    return settings::OpenKey(key, {kAccount}).text(name, "<absent>");
  }
  // False when the key cannot be opened or the value is missing. This relies on no stored value
  // being the literal "<absent>".
  bool has(const settings::SettingKey& key, const char* name) {
    const core::RegKey k = settings::OpenKey(key, {kAccount});
    return k.isOpen() && k.text(name, "<absent>") != "<absent>";
  }
};

// A fresh account shows the loader's defaults. Saving them unchanged must give back the same
// tariff field by field.
TEST_F(TariffPagesTest, ANewAccountShowsWhatItIsPricedWithAndSavingKeepsThePrice) {
  open();
  TTariffPages& p = pages();
  EXPECT_EQ(child<QLineEdit>("edtUsername")->text(), "alice");
  // No Phone key: the loader prices the line at 0, and so the page shows it.
  EXPECT_EQ(core::MoneyFromText(child<kit::TMaskEdit>("mePhone")->Text().toStdString()), 0.0L);
  EXPECT_EQ(child<QComboBox>("cbPhour")->currentIndex(), 1);
  EXPECT_TRUE(child<QCheckBox>("ChkTimesTag")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkNholiday")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("chkFirstNet")->isChecked());
  EXPECT_EQ(core::MoneyFromText(child<kit::TMaskEdit>("meNet")->Text().toStdString()), 3.0L);
  // The package list always comes up with three default rows, none chosen.
  ASSERT_EQ(child<QTreeWidget>("lvBags")->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItem(i)->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(settings::OpenKey(settings::phone::key, {kAccount}).isOpen()) << "loading creates no key";

  // Read while no phone key exists, so this holds the loader's defaults. The field-by-field
  // comparison below fails for any field the save writes in a form the loader reads differently.
  const core::TAccountTariff before = tariff();
  p.SaveAccountPages("Demo ISP");
  const core::TAccountTariff after = tariff();
  EXPECT_TRUE(settings::OpenKey(settings::phone::key, {kAccount}).isOpen());
  EXPECT_EQ(before.phoneRate, after.phoneRate);
  EXPECT_EQ(before.firstPeriodRate, after.firstPeriodRate);
  EXPECT_EQ(before.netRate, after.netRate);
  EXPECT_EQ(before.netRate2, after.netRate2);
  EXPECT_EQ(before.netPayPercent, after.netPayPercent);
  EXPECT_EQ(before.phonePayPercent, after.phonePayPercent);
  EXPECT_EQ(before.netUnitCount, after.netUnitCount);
  EXPECT_EQ(before.phoneUnitCount, after.phoneUnitCount);
  EXPECT_EQ(before.netFirstPeriodOn, after.netFirstPeriodOn);
  EXPECT_EQ(before.firstPeriodOn, after.firstPeriodOn);
  EXPECT_EQ(before.netOverTimeOn, after.netOverTimeOn);
  EXPECT_EQ(before.netThreshold, after.netThreshold);
  EXPECT_EQ(before.phoneThreshold1, after.phoneThreshold1);
  EXPECT_EQ(before.packageFee, after.packageFee);
  EXPECT_EQ(before.packageHours, after.packageHours);
  EXPECT_EQ(before.packageOn, after.packageOn);
  EXPECT_EQ(before.fluxBaseFee, after.fluxBaseFee);
  EXPECT_EQ(before.fluxBaseAmount, after.fluxBaseAmount);
  EXPECT_EQ(before.minimumMinutes, after.minimumMinutes);
  // The save also records which account a phone number belongs to, under the ISP key.
  EXPECT_EQ(settings::OpenKey(settings::isp::key).text("16900"), kAccount);
  // Either text is accepted because the notice follows whichever language file the fixture loads.
  EXPECT_TRUE(notices_.contains(QStringLiteral("Saving:The Configure of this connection has saved!")) ||
              notices_.contains(QStringLiteral("保存提示！:本连接的计费配置已被保存!")))
      << notices_.join("|").toStdString();
}

// A single checked package row is saved as the first group only: no value for the second or third
// group is written. Loading then refills the list to three rows: the stored one first and checked,
// then the defaults "110" and "200" unchecked.
TEST_F(TariffPagesTest, OnePackageRowWritesOneGroupAndLoadsBackWithTheDefaults) {
  open();
  TTariffPages& p = pages();
  // Cleared so the row added below is the only one saved.
  child<QTreeWidget>("lvBags")->clear();
  child<kit::TMaskEdit>("meMonth")->setText("50");
  child<kit::TMaskEdit>("meHour")->setText("20");
  click("btnBagAdd");
  ASSERT_EQ(child<QTreeWidget>("lvBags")->topLevelItemCount(), 1);
  child<QTreeWidget>("lvBags")->topLevelItem(0)->setCheckState(0, Qt::Checked);
  p.SaveAccountPages("Demo ISP");
  // The fee is stored with two decimals ("50.00") while the hours stay as typed ("20").
  EXPECT_EQ(stored(settings::month::key, "meMonth"), "50.00");
  EXPECT_EQ(stored(settings::month::key, "meHour"), "20");
  EXPECT_FALSE(has(settings::month::key, "meMonth1"));
  // The value name is spelled in lower case here, as the pages write it.
  EXPECT_FALSE(has(settings::month::key, "memonth2"));
  p.LoadAccountPages();
  ASSERT_EQ(child<QTreeWidget>("lvBags")->topLevelItemCount(), 3);
  EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItem(0)->text(0), "50.00");
  EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItem(1)->text(0), "110");
  EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItem(1)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItem(2)->text(0), "200");
}

// The package list already holds three default rows, so a fourth is refused with a notice. The
// traffic list stops at ten rows.
TEST_F(TariffPagesTest, ListLimitsAndRemovalIntoTheFields) {
  open();
  child<kit::TMaskEdit>("meMonth")->setText("99");
  child<kit::TMaskEdit>("meHour")->setText("9");
  click("btnBagAdd");
  EXPECT_EQ(child<QTreeWidget>("lvBags")->topLevelItemCount(), 3);
  EXPECT_TRUE(notices_.contains(QStringLiteral("超出最大容量:注意:本包月制最多只准容纳3种不同计费标准!")));
  // Ten rows with distinct starts 0, 10, … 90, each ending 10 higher, at 0.5 each.
  for (int i = 0; i < 10; ++i) {
    child<kit::TMaskEdit>("meFlux0")->setText(QString::number(i * 10));
    child<kit::TMaskEdit>("meFlux1")->setText(QString::number(i * 10 + 10));
    child<kit::TMaskEdit>("meFluxMoney")->setText("0.5");
    click("btnFluxAdd");
  }
  // 500 is a new start, so it would be an eleventh row and is refused; the count stays at 10.
  child<kit::TMaskEdit>("meFlux0")->setText("500");
  click("btnFluxAdd");
  EXPECT_EQ(child<QTreeWidget>("lvFlux")->topLevelItemCount(), 10);
  EXPECT_TRUE(notices_.contains(QStringLiteral("超过最大记录数!:最大记录数为10条,不能再加入新的记录!")));
  // The same "from" replaces its row.
  child<kit::TMaskEdit>("meFlux0")->setText("0");
  child<kit::TMaskEdit>("meFlux1")->setText("5");
  // The typed "0" and "5" are overwritten: removal puts the first row back into the fields. Its
  // end of 10 shows as "00010" because the mask pads it to five places.
  click("btnFluxDelete");  // nothing selected: the first row comes back into the fields
  EXPECT_EQ(child<QTreeWidget>("lvFlux")->topLevelItemCount(), 9);
  EXPECT_EQ(child<kit::TMaskEdit>("meFlux0")->Text().trimmed(), "0");
  EXPECT_EQ(child<kit::TMaskEdit>("meFlux1")->Text().trimmed(), "00010");
  EXPECT_EQ(core::MoneyFromText(child<kit::TMaskEdit>("meFluxMoney")->Text().toStdString()), 0.5L);
}

// A window is refused when an existing one has the same end and percent, and a window with the
// same start replaces the existing one. On save the value name is "end|percent" and the data is
// the start.
TEST_F(TariffPagesTest, DiscountWindowsStoreTheTypedPercentAndRefuseATwinEnd) {
  open();
  TTariffPages& p = pages();
  child<kit::TMaskEdit>("meNrt0")->setText("22:00");
  child<kit::TMaskEdit>("meNrt1")->setText("23:00");
  child<kit::TMaskEdit>("meNrate")->setText("40");
  click("btnNetAgioAdd");
  child<kit::TMaskEdit>("meNrt0")->setText("21:00");  // another start, same end and percent
  click("btnNetAgioAdd");
  EXPECT_EQ(child<QTreeWidget>("lvAgioNetTime")->topLevelItemCount(), 1);
  // Only the refused twin gave a notice; the first add and the replacement give none.
  EXPECT_EQ(notices_.size(), 1);
  child<kit::TMaskEdit>("meNrt0")->setText("22:00");  // same start: replaces the row
  child<kit::TMaskEdit>("meNrate")->setText("30");
  click("btnNetAgioAdd");
  ASSERT_EQ(child<QTreeWidget>("lvAgioNetTime")->topLevelItemCount(), 1);
  p.SaveAccountPages("Demo ISP");
  EXPECT_EQ(stored(settings::agionet::key, "23:00|30"), "22:00");
  const core::TAccountTariff t = tariff();
  // The typed 30 comes back from the loader as a pay percent of 70, so 30 and 70 add up to 100.
  ASSERT_EQ(t.netWindows.count, 1);
  EXPECT_EQ(t.netWindows.payPercent[0], 70);
}

// The three package kinds exclude each other: checking one clears the one checked before. The cap
// wizard path then leaves only chkBigMonth checked.
TEST_F(TariffPagesTest, KindBoxesExcludeEachOtherAndTheCapPathKeepsOnlyTheCap) {
  open();
  child<QCheckBox>("chkMonth")->setChecked(true);
  child<QCheckBox>("chkBigMonth")->setChecked(true);
  EXPECT_FALSE(child<QCheckBox>("chkMonth")->isChecked());
  child<QCheckBox>("chkNight")->setChecked(true);
  EXPECT_FALSE(child<QCheckBox>("chkBigMonth")->isChecked());
  child<QCheckBox>("chkMonth")->setChecked(true);
  EXPECT_FALSE(child<QCheckBox>("chkNight")->isChecked());
  // The package fields are enabled only while the monthly package kind is checked.
  EXPECT_TRUE(child<kit::TMaskEdit>("meMonth")->isEnabled());

  child<QRadioButton>("rbtnMonthLimited")->click();
  // The chosen method's radio button is marked by a bold font, and the other one loses it.
  EXPECT_TRUE(child<QRadioButton>("rbtnMonthLimited")->font().bold());
  EXPECT_FALSE(child<QRadioButton>("rbtnMonthBag")->font().bold());
  // Start leads to the balance page first; only its Next moves on to the chosen method's page.
  click("btnStart");
  EXPECT_EQ(form_->activePage("nbk_isp_step2"), "balance");
  click("btnBalanceNext");
  EXPECT_EQ(form_->activePage("nbk_isp_step2"), "monthlimited");
  EXPECT_TRUE(child<QCheckBox>("chkBigMonth")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("chkMonth")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("chkNight")->isChecked());
  // Next on the cap page switches the outer notebook to page "3" and opens the telephone menu.
  // Back from that menu returns to the cap page, not to the start.
  click("btnLimitedNext");
  EXPECT_EQ(form_->activePage("nbkNetWork"), "3");
  EXPECT_EQ(form_->activePage("nbk_isp_step3"), "menu");
  click("btnPhoneMenuBack");
  EXPECT_EQ(form_->activePage("nbk_isp_step2"), "monthlimited");
  // The traffic method frees the telephone and the network time charge.
  child<QRadioButton>("rbtnFlux")->click();
  EXPECT_TRUE(child<QCheckBox>("chkFlux")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkfreePhone")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkFreeNet")->isChecked());
}

// The percent and money fields are linked through the net price. With meNet at 3.00, 40 percent
// gives 3.00 × (100 − 40) / 100 = 1.800, and 1.5 gives (1 − 1.5 / 3.00) × 100 = 50.
TEST_F(TariffPagesTest, LinkedDiscountFieldsFollowTyping) {
  open();
  // The window is activated and each field gets focus, with events pumped, before it is typed in.
  // The field being edited then has focus when the linked field is updated.
  form_->activateWindow();
  form_->container("nbk_isp_step2")->setActivePage("normal_ratio");
  child<kit::TMaskEdit>("meNet")->setText("3.00");
  child<kit::TMaskEdit>("meNrate")->setFocus();
  pump();
  child<kit::TMaskEdit>("meNrate")->setText("40");
  EXPECT_EQ(child<kit::TMaskEdit>("meNrYuan")->Text().trimmed(), "1.800");
  child<kit::TMaskEdit>("meNrYuan")->setFocus();
  pump();
  child<kit::TMaskEdit>("meNrYuan")->setText("1.5");
  EXPECT_EQ(child<kit::TMaskEdit>("meNrate")->Text().trimmed(), "50");
}

// The seed sets the settlement day to 20, a done flag and a last month of 3. Moving the day to 5
// and saving rewrites the day and clears the flag in both cases. Last month becomes 0 only when
// chkAllowBanlance is checked; otherwise it stays 3.
TEST_F(TariffPagesTest, SettlementDayChangeResetsTheFlags) {
  struct Case {
    bool allow;
    bool lastMonthWritten;
  };
  // Each case re-imports the registry, so the second run starts from the same stored values as the
  // first.
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    env.importRegistry(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16900]\\balance]\n"
        "\"PhoneBalance\"=dword:00000014\n\"phoneDone\"=hex:ff,ff,ff,ff\n\"lastmonth\"=dword:00000003\n");
    open();
    TTariffPages& p = pages();
    EXPECT_EQ(child<kit::TMaskEdit>("mePedate")->Text().trimmed(), "20");
    child<QCheckBox>("chkAllowBanlance")->setChecked(c.allow);
    child<kit::TMaskEdit>("mePedate")->setText("5");
    p.SaveAccountPages("Demo ISP");
    const core::RegKey k = settings::OpenKey(settings::balance::key, {kAccount});
    EXPECT_EQ(settings::Read(k, settings::balance::PhoneBalance), 5);
    EXPECT_FALSE(settings::Read(k, settings::balance::phoneDone));
    EXPECT_EQ(settings::Read(k, settings::balance::lastmonth), c.lastMonthWritten ? 0 : 3) << c.allow;
    // Drops the form so the next open() builds a new one that reads the re-imported values.
    form_.reset();
  }
}

// Manual settlement is enabled only while chkCanPhone is unchecked. It asks first; the replaced
// ask hook records the question and answers no.
TEST_F(TariffPagesTest, ManualSettlementAsksFirst) {
  open();
  TTariffPages& p = pages();
  child<QCheckBox>("chkCanPhone")->setChecked(false);
  EXPECT_TRUE(child<QPushButton>("SpeedButton15")->isEnabled());
  QStringList asked;
  p.ask = [&](const QString& text, const QString&) {
    asked << text;
    return false;
  };
  p.SpeedButton15Click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains("Demo ISP"));
  // A refused question must end the settlement without any notice.
  EXPECT_TRUE(notices_.isEmpty()) << "a no settles nothing";
  child<QCheckBox>("chkCanPhone")->setChecked(true);
  EXPECT_FALSE(child<QPushButton>("SpeedButton15")->isEnabled());
}

// A holiday of 3 days from 30 September gives three rows whose day text runs past the month end
// into October. Saving stores each day text as a value whose data is the holiday name. Removing
// the chosen row puts its date back into the date field.
TEST_F(TariffPagesTest, HolidaysAreNamedWithThePricingMarkers) {
  open();
  TTariffPages& p = pages();
  child<QLineEdit>("edtHolidayName")->setText(QStringLiteral("国庆"));
  child<QDateEdit>("edtHolidayDate")->setDate(QDate(2026, 9, 30));
  child<kit::TMaskEdit>("mehlday")->setText("3");
  click("SpeedButton8");
  ASSERT_EQ(child<QTreeWidget>("lvHoliday")->topLevelItemCount(), 3);
  EXPECT_EQ(child<QTreeWidget>("lvHoliday")->topLevelItem(0)->text(1), QStringLiteral("09月30日"));
  EXPECT_EQ(child<QTreeWidget>("lvHoliday")->topLevelItem(1)->text(1), QStringLiteral("10月01日"));
  EXPECT_EQ(child<QTreeWidget>("lvHoliday")->topLevelItem(2)->text(1), QStringLiteral("10月02日"));
  p.SaveAccountPages("Demo ISP");
  EXPECT_EQ(settings::OpenKey(settings::holiday::key).text("10月01日"), "国庆");
  child<QTreeWidget>("lvHoliday")->setCurrentItem(child<QTreeWidget>("lvHoliday")->topLevelItem(1));
  child<QTreeWidget>("lvHoliday")->topLevelItem(1)->setSelected(true);
  click("SpeedButton7");
  EXPECT_EQ(child<QDateEdit>("edtHolidayDate")->date().month(), 10);
  EXPECT_EQ(child<QDateEdit>("edtHolidayDate")->date().day(), 1);
  EXPECT_EQ(child<QTreeWidget>("lvHoliday")->topLevelItemCount(), 2);
}

// Sets every field and both discount lists, exports a model file and takes a snapshot. It then
// reloads the stored tariff, imports the file and expects the same snapshot. A missing file gives
// the model's defaults.
TEST_F(TariffPagesTest, ModelExportAndImportRestoreEveryField) {
  open();
  TTariffPages& p = pages();
  child<kit::TMaskEdit>("encounter")->setText("30");
  child<QComboBox>("cbIhour")->setCurrentIndex(2);
  child<kit::TMaskEdit>("meNet")->setText("2.5");
  child<kit::TMaskEdit>("meNrt0")->setText("23:00");
  child<kit::TMaskEdit>("meNrt1")->setText("07:00");
  child<kit::TMaskEdit>("meNrate")->setText("35");
  child<QCheckBox>("chkNetOver")->setChecked(true);
  child<kit::TMaskEdit>("meNt")->setText("80");
  child<kit::TMaskEdit>("meN1")->setText("4.2");
  child<QCheckBox>("chkFreeNet")->setChecked(true);
  child<QCheckBox>("chkNholiday")->setChecked(false);
  child<QCheckBox>("chkMonth")->setChecked(true);
  child<kit::TMaskEdit>("meMonth")->setText("60");
  child<kit::TMaskEdit>("meHour")->setText("40");
  child<kit::TMaskEdit>("meBigMonth")->setText("150");
  child<kit::TMaskEdit>("edCounter")->setText("6");
  child<QComboBox>("cbPhour")->setCurrentIndex(0);
  child<kit::TMaskEdit>("mePhone")->setText("0.22");
  child<kit::TMaskEdit>("mePrt0")->setText("21:00");
  child<kit::TMaskEdit>("mePrt1")->setText("06:00");
  child<kit::TMaskEdit>("mePrate")->setText("45");
  child<kit::TMaskEdit>("mePt1")->setText("2");
  child<kit::TMaskEdit>("mePt2")->setText("5");
  child<QCheckBox>("chkPholiday")->setChecked(true);
  child<QCheckBox>("chkCanPhone")->setChecked(false);
  child<kit::TMaskEdit>("mePedate")->setText("12");
  child<QCheckBox>("chkincld")->setChecked(false);
  child<QTreeWidget>("lvAgioNetTime")->clear();
  child<QTreeWidget>("lvAgioPhnTime")->clear();
  new QTreeWidgetItem(child<QTreeWidget>("lvAgioNetTime"), {"01:00", "02:00", "10"});
  new QTreeWidgetItem(child<QTreeWidget>("lvAgioNetTime"), {"03:00", "04:00", "20"});
  new QTreeWidgetItem(child<QTreeWidget>("lvAgioPhnTime"), {"05:00", "06:00", "30"});
  const QString file = QString::fromStdString(env.path("modal/test.mdl"));
  ASSERT_TRUE(p.ExportTariffModel(file));

  // Number texts are normalised, so the masks' zero padding does not count as a difference. A "|"
  // marks the start of each list, so a row moving from one list to the other still changes the
  // snapshot.
  auto snapshot = [this] {
    QStringList out;
    for (kit::TMaskEdit* e :
         {child<kit::TMaskEdit>("encounter"), child<kit::TMaskEdit>("meNet"), child<kit::TMaskEdit>("meNrt0"),
          child<kit::TMaskEdit>("meNrt1"), child<kit::TMaskEdit>("meNrate"), child<kit::TMaskEdit>("meNt"),
          child<kit::TMaskEdit>("meN1"), child<kit::TMaskEdit>("meBigMonth"), child<kit::TMaskEdit>("meMonth"),
          child<kit::TMaskEdit>("meHour"), child<kit::TMaskEdit>("edCounter"), child<kit::TMaskEdit>("mePhone"),
          child<kit::TMaskEdit>("mePrt0"), child<kit::TMaskEdit>("mePrt1"), child<kit::TMaskEdit>("mePrate"),
          child<kit::TMaskEdit>("mePt1"), child<kit::TMaskEdit>("mePt2"), child<kit::TMaskEdit>("mePedate")})
      out << QString::fromStdString(core::NormalizeNumberText(e->Text().toStdString()));
    for (QCheckBox* c :
         {child<QCheckBox>("chkNetOver"), child<QCheckBox>("chkFreeNet"), child<QCheckBox>("chkNholiday"),
          child<QCheckBox>("chkBigMonth"), child<QCheckBox>("chkMonth"), child<QCheckBox>("chkfreePhone"),
          child<QCheckBox>("chkPholiday"), child<QCheckBox>("chkCanPhone"), child<QCheckBox>("chkincld")})
      out << (c->isChecked() ? "1" : "0");
    out << QString::number(child<QComboBox>("cbIhour")->currentIndex())
        << QString::number(child<QComboBox>("cbPhour")->currentIndex());
    for (QTreeWidget* l : {child<QTreeWidget>("lvAgioNetTime"), child<QTreeWidget>("lvAgioPhnTime")}) {
      out << "|";
      for (int i = 0; i < l->topLevelItemCount(); ++i)
        for (int c = 0; c < 3; ++c) out << l->topLevelItem(i)->text(c);
    }
    return out;
  };
  const QStringList exported = snapshot();
  p.LoadAccountPages();  // every field back to the stored tariff
  child<QTreeWidget>("lvAgioNetTime")->clear();
  // Proves the reload really changed the fields, so the equality after the import shows that the
  // import did the work.
  ASSERT_NE(snapshot(), exported);
  p.ImportTariffModel(file);
  EXPECT_EQ(snapshot(), exported);

  // A file that is not there gives the model's defaults.
  p.ImportTariffModel(QString::fromStdString(env.path("modal/none.mdl")));
  EXPECT_EQ(core::MoneyFromText(child<kit::TMaskEdit>("meNet")->Text().toStdString()), 0.0L);
  EXPECT_EQ(child<QComboBox>("cbIhour")->currentIndex(), 0);
  EXPECT_EQ(child<QTreeWidget>("lvAgioNetTime")->topLevelItemCount(), 0);
}

// The wizard after a save: numbers as they were typed (not the zeros that
// fill the field's places), the package switch remembered, the long switch
// within the page, the fields with a label and a unit.
TEST_F(TariffPagesTest, TheWizardShowsWhatWasTypedAfterASave) {
  // Saves, drops the form and opens a new one, so every value checked below comes from the stored
  // settings.
  open();
  child<kit::TMaskEdit>("meNet")->setText("0.11");
  child<kit::TMaskEdit>("encounter")->setText("60");
  child<QCheckBox>("chkbagsover")->setChecked(true);
  pages().SaveAccountPages("Demo ISP");
  form_.reset();
  open();
  EXPECT_EQ(child<kit::TMaskEdit>("meNet")->Text().trimmed(), "0.11");
  EXPECT_EQ(child<kit::TMaskEdit>("encounter")->Text().trimmed(), "60");
  EXPECT_TRUE(child<QCheckBox>("chkbagsover")->isChecked());
  // The switch's preferred width must fit in 620 pixels, the 640-pixel page less 20.
  EXPECT_LE(child<QCheckBox>("chkbagsover")->sizeHint().width(), 640 - 20);
  // Each of these fields has a label or unit text that must not be empty after the reload.
  for (const char* name : {"lblmeMinutelowUnit", "lbledtUsername", "lbledtPassword"})
    EXPECT_FALSE(child<QLabel>(name)->text().isEmpty()) << name;
}

// A line reads as code=name[fee]. Spaces around the parts are dropped and text after "]" is
// ignored. A line without "=" gives only the code, with an empty name and fee.
TEST(CallCodeSeed, LineLayout) {
  const CallCodeRow r = ParseCallCodeLine(QStringLiteral("010=北京[0.30]"));
  EXPECT_EQ(r, (CallCodeRow{"010", QStringLiteral("北京"), "0.30"}));
  EXPECT_EQ(ParseCallCodeLine(" 0044 = 英国 [8.00] trailing"), (CallCodeRow{"0044", QStringLiteral("英国"), "8.00"}));
  EXPECT_EQ(ParseCallCodeLine("999"), (CallCodeRow{"999", "", ""}));
}

// The two seed files fill the international list (shown first) and the domestic list. Blank and
// space-only lines are skipped, so four lines give two rows. Closing stores both lists and the
// local day.
TEST_F(TariffPagesTest, LongDistanceListsStartFromTheSeedFilesAndAreStoredAtClose) {
  env.writeFile("feecity.ini", "010=北京[0.30]\n\n  \n021=上海[0.40]\n");
  env.writeFile("feecnty.ini", "001=美国[2.40]\n");
  open();
  ASSERT_EQ(child<QTreeWidget>("lvCountry")->topLevelItemCount(), 1);
  EXPECT_EQ(child<QTreeWidget>("lvCountry")->topLevelItem(0)->text(1), QStringLiteral("美国"));
  // Index 1 switches the list to the domestic codes.
  child<QComboBox>("cbxPhone")->setCurrentIndex(1);
  ASSERT_EQ(child<QTreeWidget>("lvCountry")->topLevelItemCount(), 2);
  EXPECT_EQ(child<QTreeWidget>("lvCountry")->topLevelItem(1)->text(2), "0.40");
  // Search by the start of a code, then by a part of a name.
  child<QLineEdit>("edtSearch")->setText("02");
  EXPECT_EQ(child<QLineEdit>("edtCnName")->text(), QStringLiteral("上海"));
  child<QLineEdit>("edtSearch")->setText(QStringLiteral("北"));
  EXPECT_EQ(child<QLineEdit>("edtCncode")->text(), "010");
  // Adding an existing code replaces its row.
  child<QLineEdit>("edtCncode")->setText(" 010 ");
  child<QLineEdit>("edtCnName")->setText(QStringLiteral("北京"));
  child<kit::TMaskEdit>("edFee")->setText("0.5");
  click("SpeedButton24");
  ASSERT_EQ(child<QTreeWidget>("lvCountry")->topLevelItemCount(), 2);
  EXPECT_EQ(child<QTreeWidget>("lvCountry")->topLevelItem(1)->text(0), "010");
  // After an add the fee field is reset to the mask's empty form.
  EXPECT_EQ(child<kit::TMaskEdit>("edFee")->Text().trimmed(), "000.00");
  child<kit::TMaskEdit>("mepday")->setFocus();
  child<kit::TMaskEdit>("mepday")->setText("00");
  // A day of 00 is turned into 01 while the field has focus.
  EXPECT_EQ(child<kit::TMaskEdit>("mepday")->Text().trimmed(), "01");
  close();
  const core::RegKey area = settings::OpenKey(settings::domesticarea::key);
  // The replaced fee is stored as the mask text "000.50"; the untouched row keeps "0.40" from its
  // seed file.
  EXPECT_EQ(area.text("010"), "北京[000.50]");
  EXPECT_EQ(area.text("021"), "上海[0.40]");
  EXPECT_EQ(settings::OpenKey(settings::internationalarea::key).text("001"), "美国[2.40]");
  EXPECT_EQ(settings::Read(settings::OpenKey(settings::local::key), settings::local::Day), 1);
}

// Pixels of the chart's data row: a tick crosses (x1 + 12, y + 15), a dash
// runs along y + 11.
TEST_F(TariffPagesTest, ChartMarksTicksAndDashes) {
  open();
  TTariffPages& p = pages();
  TTariffChart* chart = p.chart();
  chart->resize(600, 200);
  // Samples the chart's data row, two row heights down, in each column except the two price cells
  // at x1 10 and 270. Each column gives 'v' for a red tick, '-' for a red dash, or '?' for
  // neither; a tick wins when both are red.
  auto marks = [&] {
    const QImage img = chart->grab().toImage();
    const int y = 2 * chart->rowHeight();
    std::vector<char> out;
    for (const auto& c : TTariffChart::columns()) {
      if (c.x1 == 10 || c.x1 == 270) continue;  // price cells
      const auto red = [&img](int x, int yy) {
        const QColor px(img.pixel(x, yy));
        // Red means a strong red with weak green and blue, so grey text and lines do not count.
        return px.red() > 200 && px.green() < 80 && px.blue() < 80;
      };
      const bool dash = red((c.x1 + c.x2) / 2, y + 11);
      const bool tick = red(c.x1 + 12, y + 14);
      out.push_back(tick ? 'v' : dash ? '-' : '?');
    }
    return std::string(out.begin(), out.end());
  };
  auto set = [](std::initializer_list<QCheckBox*> on, std::initializer_list<QCheckBox*> off) {
    for (QCheckBox* c : on) c->setChecked(true);
    for (QCheckBox* c : off) c->setChecked(false);
  };
  // A package account with holiday half price and a telephone discount window.
  set({child<QCheckBox>("ChkTimesTag"), child<QCheckBox>("chkPholiday"), child<QCheckBox>("chkNholiday"),
       child<QCheckBox>("chkMonth")},
      {child<QCheckBox>("chkFirstPhone"), child<QCheckBox>("chkfreePhone"), child<QCheckBox>("chkPLimited"),
       child<QCheckBox>("chkNetOver"), child<QCheckBox>("chkFirstNet"), child<QCheckBox>("chkFreeNet")});
  child<QTreeWidget>("lvAgioPhnTime")->clear();
  child<QTreeWidget>("lvAgioNetTime")->clear();
  new QTreeWidgetItem(child<QTreeWidget>("lvAgioPhnTime"), {"01:00", "02:00", "10"});
  // The pattern expected for this package setup, one character per sampled column in column order.
  EXPECT_EQ(marks(), "v-v--v--v--v--");
  // A cap account whose line is free, night package off.
  set({child<QCheckBox>("chkBigMonth"), child<QCheckBox>("chkfreePhone"), child<QCheckBox>("chkNetOver")},
      {child<QCheckBox>("ChkTimesTag"), child<QCheckBox>("chkPholiday"), child<QCheckBox>("chkNholiday"),
       child<QCheckBox>("chkMonth"), child<QCheckBox>("chkNight")});
  child<QTreeWidget>("lvAgioPhnTime")->clear();
  new QTreeWidgetItem(child<QTreeWidget>("lvAgioNetTime"), {"01:00", "02:00", "10"});
  EXPECT_EQ(marks(), "---v--v---v-v-");
}

}  // namespace
}  // namespace tarrivo::config

namespace tarrivo::config {
namespace {

// An EnterNet connection's properties are EnterNet's own: it is started with
// the profile named by the connection, the closing bracket included.
TEST_F(TariffPagesTest, EnterNetPropertiesStartEnterNetWithTheProfile) {
  // Registers where EnterNet lives, under the registry entry read for its path, so the properties
  // button finds the fake program below.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EnterNet.exe]\n"
      "\"path\"=\"" +
      env.path("app") + "\"\n");
  std::filesystem::create_directories(env.path("app"));
  // The fake program writes its arguments one per line to a part file and then renames it. The
  // test therefore never reads a half-written marker.
  env.writeFile("app/EnterNet",
                "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$TARRIVO_HOME/marker.part\"\n"
                "mv \"$TARRIVO_HOME/marker.part\" \"$TARRIVO_HOME/marker\"\n");
  // Makes the script runnable by its owner, so it can be started.
  std::filesystem::permissions(env.path("app/EnterNet"), std::filesystem::perms::owner_all);
  open({"a"}, {"Home[@EnterNet]"});
  click("SpeedButton14");
  QElapsedTimer t;
  t.start();
  while (!env.exists("marker") && t.elapsed() < 5000) pump(20);
  ASSERT_TRUE(env.exists("marker"));
  EXPECT_EQ(env.readFile("marker"), "-Properties\n-session=Home]\n");
}

}  // namespace
}  // namespace tarrivo::config
