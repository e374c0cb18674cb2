// A page's save writes only the values edited on it: a value another
// program changed meanwhile, which the page shows unedited, stays as that
// program left it. (Lists are written whole.)
#include <QCheckBox>

#include <functional>
#include <string>

#include "config/tariff/tariffpages.h"
#include "config/telephone/phonepages.h"
#include "core/settings/winreg.h"
#include "frmsetting_fixture.h"
#include "kit/maskedit.h"

namespace tarrivo::config {
namespace {

struct StoredValue {
  const char* key;  // below the suite's root
  const char* name;
  const char* value;
};

struct PageCase {
  const char* page;
  StoredValue kept;    // stored before the window opens, changed behind its back after
  const char* behind;  // what the other program writes
  StoredValue edited;  // stored before the window opens; the page edits it into `value`
  std::function<void(TFrmSetting&, const char* value)> edit;
  std::function<void(TFrmSetting&)> save;  // null: the window's close saves
};

class ChangedOnly : public FrmSettingTest {
 protected:
  void SetUp() override {
    FrmSettingTest::SetUp();
    env.writeFile("rasphone.pbk", "[Demo ISP]\nPhoneNumber=16900\nUserName=alice\nDevice=sim\n");
  }
  static void store(const StoredValue& v, const char* value) { core::RegKey::root(v.key, true).setText(v.name, value); }
  static std::string stored(const StoredValue& v) { return core::RegKey::root(v.key).text(v.name, "<absent>"); }
  template <typename T>
  static T* find(TFrmSetting& f, const char* name) {
    return f.findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(ChangedOnly, APageSaveLeavesAValueItDidNotEditAsAnotherProgramLeftIt) {
  const PageCase cases[] = {
      {"tariff",
       {"alice[16900]\\Phone", "Mephone", "000.110"},
       "000.500",
       {"alice[16900]\\Internet", "Menet", "003.000"},
       [](TFrmSetting& f, const char* v) { find<kit::TMaskEdit>(f, "meNet")->setText(v); },
       [](TFrmSetting& f) { f.tariffPages()->SaveAccountPages("Demo ISP"); }},
      {"plan",
       {"user0[0]\\plan", "meRedial", "3"},
       "8",
       {"user0[0]\\plan", "SiteOnLine", "a.example"},
       [](TFrmSetting& f, const char* v) { find<QLineEdit>(f, "edtSite")->setText(v); },
       [](TFrmSetting& f) { find<QAbstractButton>(f, "btnPlanSave")->click(); }},
      {"mail",
       {"Mail\\Mailcheck", "checkTime", "5"},
       "9",
       {"Mail\\Mailcheck", "MailProg", "/usr/bin/a"},
       [](TFrmSetting& f, const char* v) { find<QLineEdit>(f, "edtMailprog")->setText(v); },
       nullptr},
      {"telephone",
       {"local", "times", "3"},
       "7",
       {"local", "fees", "000.180"},
       [](TFrmSetting& f, const char* v) { f.findChild<kit::TMaskEdit*>("mePphone")->setText(v); },
       nullptr},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    store(c.kept, c.kept.value);
    store(c.edited, c.edited.value);
    TFrmSetting& f = open();
    store(c.kept, c.behind);
    const std::string editedBefore = stored(c.edited);
    c.edit(f, c.page == std::string("telephone") ? "000.250" : "009.000");
    if (c.save)
      c.save(f);
    else
      close();
    EXPECT_EQ(stored(c.kept), c.behind);
    EXPECT_NE(stored(c.edited), editedBefore) << "the edited value is saved";
    if (c.save) close();
  }
}

}  // namespace
}  // namespace tarrivo::config
