/*
 * Checks that TSettingBinder finds each setting's control on a page by object name, loads stored
 * values into those controls, and on save writes back only the controls changed since the load.
 * Page holds a checkbox, a combo box, two line edits and a masked edit named as the catalogue
 * names them, plus one control no setting names. storeEach writes a value for all five bound
 * settings, four under the root key and the masked one under one account's plan key. The save
 * tests change the store after loading, so a save that rewrote unchanged controls would bring the
 * old values back.
 */
#include "kit/settingbinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "../core/unwritable_store.h"
#include "core/settings/settings.h"
#include "fixtures/testenv.h"
#include "kit/maskedit.h"

namespace tarrivo::kit {
namespace {

namespace settings = core::settings;
namespace r = settings::root;
namespace p = settings::plan;

class SettingBinderTest : public tarrivo::testing::TarrivoTest {};

// A page with one control of each bound sort, named as the catalogue names
// them, and a control no declaration names.
struct Page {
  QWidget root;
  QCheckBox* oneKey = new QCheckBox(&root);
  QComboBox* lineSpeed = new QComboBox(&root);
  QLineEdit* seconds = new QLineEdit(&root);
  QLineEdit* saveDir = new QLineEdit(&root);
  // Uses the two-digit mask; its stored text 07 is later read back as the number 7.
  TMaskEdit* redial = new TMaskEdit(QString::fromLatin1(kMaskDigits2), &root);
  QLineEdit* other = new QLineEdit(&root);
  Page() {
    oneKey->setObjectName("chkOneKey");
    lineSpeed->setObjectName("cbxDispLineSpeed");
    // Six items make both index 3 from storeEach and index 5 set later valid choices.
    lineSpeed->addItems({"a", "b", "c", "d", "e", "f"});
    seconds->setObjectName("edtmsgDisplay");
    saveDir->setObjectName("edtSavedir");
    redial->setObjectName("meRedial");
    other->setObjectName("edtOther");
  }
};

// These are the settings that have a control on Page, in the order bound() returns them.
const std::vector<const settings::Setting*>& boundValues() {
  static const std::vector<const settings::Setting*> v = {&r::HotKey, &r::DispSpeedMax, &r::MsgDisplayTime, &r::savedir,
                                                          &p::meRedial};
  return v;
}

// Fills the plan key's parameter, and every plan read and write below uses it.
const std::string_view kAccountName = "ann[16300]";

void storeEach() {
  const core::RegKey root = settings::OpenKey(r::key, {}, true);
  const core::RegKey plan = settings::OpenKey(p::key, {kAccountName}, true);
  ASSERT_EQ(settings::Write(root, r::HotKey, true), 0);
  ASSERT_EQ(settings::Write(root, r::DispSpeedMax, 3), 0);
  ASSERT_EQ(settings::Write(root, r::MsgDisplayTime, 12), 0);
  ASSERT_EQ(settings::Write(root, r::savedir, std::string("/srv/reports")), 0);
  ASSERT_EQ(settings::WriteText(plan.handle(), p::meRedial, "07"), 0);
}

TEST_F(SettingBinderTest, BindsTheControlsTheCatalogueNames) {
  Page page;
  // DispMsgStat is offered too, but bound() drops it and keeps the declared order of the rest.
  const TSettingBinder binder(
      &page.root, {&r::HotKey, &r::DispSpeedMax, &r::MsgDisplayTime, &r::savedir, &p::meRedial, &r::DispMsgStat});
  // cbxDispMsg is not on the page.
  EXPECT_EQ(binder.bound(), boundValues());
  // controlName gives the name a setting is looked up by; for example, DefaultName gives cbxdefa.
  EXPECT_EQ(TSettingBinder::controlName(r::DefaultName), "cbxdefa");
}

TEST_F(SettingBinderTest, LoadPutsEveryStoredValueIntoItsControl) {
  storeEach();
  Page page;
  TSettingBinder binder(&page.root, boundValues());
  // load takes the key parameters, here the account, for settings under the plan key.
  binder.load({kAccountName});
  EXPECT_TRUE(page.oneKey->isChecked());
  // A stored integer becomes the combo index, so 3 selects the fourth item.
  EXPECT_EQ(page.lineSpeed->currentIndex(), 3);
  EXPECT_EQ(page.seconds->text(), "12");
  EXPECT_EQ(page.saveDir->text(), "/srv/reports");
  EXPECT_EQ(page.redial->Text(), "07");
}

TEST_F(SettingBinderTest, SaveWritesOnlyTheValuesEdited) {
  storeEach();
  Page page;
  TSettingBinder binder(&page.root, boundValues());
  binder.load({kAccountName});
  // Stored behind the page's back: a save that rewrote every control would
  // put the loaded values back.
  const core::RegKey root = settings::OpenKey(r::key, {}, true);
  ASSERT_EQ(settings::Write(root, r::DispSpeedMax, 1), 0);
  ASSERT_EQ(settings::Write(root, r::HotKey, false), 0);
  ASSERT_EQ(settings::Write(root, r::savedir, std::string("/elsewhere")), 0);
  // The cases run in order against one binder, each save starting from the state the previous case
  // left.
  const struct {
    const char* what;
    std::function<void()> edit;
    std::function<void()> check;
  } cases[] = {
      {"nothing edited", [] {},
       [] {
         EXPECT_EQ(settings::Read(settings::OpenKey(r::key), r::DispSpeedMax), 1);
         EXPECT_EQ(settings::Read(settings::OpenKey(p::key, {kAccountName}), p::meRedial), 7);
       }},
      {"the seconds", [&] { page.seconds->setText("30"); },
       [] {
         const core::RegKey k = settings::OpenKey(r::key);
         // Only the edited value is written, so the three values stored after the load survive.
         EXPECT_EQ(settings::Read(k, r::MsgDisplayTime), 30);
         EXPECT_EQ(settings::Read(k, r::DispSpeedMax), 1);
         EXPECT_FALSE(settings::Read(k, r::HotKey));
         EXPECT_EQ(settings::Read(k, r::savedir), "/elsewhere");
       }},
      {"the masked field", [&] { page.redial->setText("12"); },
       [] {
         // 12 is saved as the masked text and read back as a number.
         EXPECT_EQ(settings::Read(settings::OpenKey(p::key, {kAccountName}), p::meRedial), 12);
         EXPECT_EQ(settings::Read(settings::OpenKey(r::key), r::DispSpeedMax), 1);
       }},
      {"an edit taken back",
       [&] {
         page.oneKey->setChecked(false);
         // Unchecking and checking again leaves the control as loaded, so nothing is written and
         // the false stored after the load stays.
         page.oneKey->setChecked(true);
       },
       [] { EXPECT_FALSE(settings::Read(settings::OpenKey(r::key), r::HotKey)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    // save returns a status listing the settings it could not write.
    const core::TSaveStatus status = binder.save({kAccountName});
    EXPECT_TRUE(status.ok()) << status.describe();
    c.check();
  }
}

TEST_F(SettingBinderTest, AValueNotStoredIsWrittenByTheFirstSave) {
  Page page;
  TSettingBinder binder(&page.root, boundValues());
  binder.load({kAccountName});
  const core::TSaveStatus status = binder.save({kAccountName});
  EXPECT_TRUE(status.ok()) << status.describe();
  const core::RegKey root = settings::OpenKey(r::key);
  // With nothing stored and nothing edited, the first save still writes MsgDisplayTime, which
  // reads back as 5.
  EXPECT_EQ(settings::Read(root, r::MsgDisplayTime), 5);
  // The account parameter is passed for every key, root settings included.
  for (const settings::Setting* s : boundValues())
    EXPECT_TRUE(settings::Has(settings::OpenKey(*s->key, {kAccountName}), *s)) << s->name;
}

TEST_F(SettingBinderTest, AFailedWriteIsNamedAndTriedAgain) {
  storeEach();
  Page page;
  TSettingBinder binder(&page.root, boundValues());
  binder.load({kAccountName});
  page.lineSpeed->setCurrentIndex(5);
  page.oneKey->setChecked(false);
  {
    // While broken is alive, writes fail. Both edited settings are reported in bound order, HotKey
    // before DispSpeedMax.
    tarrivo::testing::UnwritableStore broken(env.home());
    const core::TSaveStatus status = binder.save({kAccountName});
    ASSERT_EQ(status.failed.size(), 2u) << status.describe();
    EXPECT_EQ(status.failed[0].name, "HotKey");
    EXPECT_EQ(status.failed[1].name, "DispSpeedMax");
  }
  // The two values that failed still count as edited, so this save retries them once the store is
  // writable again.
  const core::TSaveStatus status = binder.save({kAccountName});
  EXPECT_TRUE(status.ok()) << status.describe();
  const core::RegKey k = settings::OpenKey(r::key);
  EXPECT_EQ(settings::Read(k, r::DispSpeedMax), 5);
  EXPECT_FALSE(settings::Read(k, r::HotKey));
}

}  // namespace
}  // namespace tarrivo::kit
