/*
 * Tests saving and loading the system options through the settings store. It covers a full round
 * trip, empty optionals keeping what is stored, a save measured against a loaded copy, start
 * offsets read back by ReadStartOffsets, and failed writes named in the returned status. Tests
 * build options from everyValueSet and compare whole structs with ==.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/accounts/account.h"
#include "core/settings/settings.h"
#include "core/settings/systemoptions.h"
#include "fixtures/testenv.h"
#include "unwritable_store.h"

namespace tarrivo::core {
namespace {

class SystemOptionsTest : public tarrivo::testing::TarrivoTest {};

// Sets every field so that a round trip compares them all; the offsets are texts that
// ReadStartOffsets later turns into the numbers 15 and 8.
TSystemOptions everyValueSet() {
  TSystemOptions o;
  o.displayStyle = 4;
  o.lineSpeedScale = 3;
  o.userMaxSpeed = 56;
  o.messageSeconds = 12;
  o.saveDir = "/srv/reports";
  o.startupFlags = {true, false, true, true, false, true, false, true, false, true, true};
  o.hotKeysOn = true;
  o.hotKeys = {"Alt+F1", "Ctrl+F2", "Shift+F3", "Alt+F4", "", "F12"};
  o.phoneTimeSource = true;
  o.netTimeSource = false;
  o.phoneOffsetOn = true;
  o.phoneOffset = "15";
  o.phoneOffsetUnit = 0;
  o.netOffsetOn = true;
  o.netOffset = "08";
  o.netOffsetUnit = 1;
  o.defaultIndex = 2;
  o.defaultConnection = "Sim";
  o.defaultAccount = "ann[16300]";
  o.readModemLogs = true;
  o.tempRecordSeconds = 45;
  o.selectedAccount = 1;
  o.server = "192.168.1.1";
  o.noServerClient = true;
  o.lanShare = true;
  o.lanShareInterface = "eth0";
  return o;
}

TEST_F(SystemOptionsTest, WhatIsSavedLoadsBackTheSame) {
  const struct {
    const char* what;
    TSystemOptions options;
  } cases[] = {{"every value set", everyValueSet()}, {"as an empty store loads", LoadSystemOptions()}};
  for (const auto& c : cases) {
    const TSaveStatus status = SaveSystemOptions(c.options);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    EXPECT_EQ(LoadSystemOptions(), c.options) << c.what;
  }
}

// Reset optionals are skipped by the save, so the values from the first save survive, while the
// changed lineSpeedScale is written.
TEST_F(SystemOptionsTest, AnEmptyOptionalLeavesTheStoredValue) {
  ASSERT_TRUE(SaveSystemOptions(everyValueSet()).ok());
  TSystemOptions o = everyValueSet();
  o.displayStyle.reset();
  o.saveDir.reset();
  o.server.reset();
  o.lineSpeedScale = 1;
  ASSERT_TRUE(SaveSystemOptions(o).ok());
  TSystemOptions expected = everyValueSet();
  expected.lineSpeedScale = 1;
  EXPECT_EQ(LoadSystemOptions(), expected);
}

// With the loaded copy passed in, a value equal to it is written only if the store lacks it. The
// 77 written behind the loader stays because userMaxSpeed is unchanged, while the changed
// netOffset "21" is stored as 21. In the empty-store case, every unchanged default still gets
// written.
TEST_F(SystemOptionsTest, AgainstWhatWasLoadedOnlyChangedOrMissingValuesAreWritten) {
  namespace r = settings::root;
  const struct {
    const char* what;
    bool storedFirst;
  } cases[] = {{"an empty store", false}, {"every value stored", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.storedFirst) {
      ASSERT_TRUE(SaveSystemOptions(everyValueSet()).ok());
    }
    const TSystemOptions loaded = LoadSystemOptions();
    TSystemOptions o = loaded;
    o.netOffset = "21";
    // Stored behind the loader's back: the save leaves an unchanged value
    // alone once the store holds it.
    ASSERT_EQ(settings::Write(settings::OpenKey(r::key, {}, true), r::DispSpeedUserMax, 77), 0);
    const TSaveStatus status = SaveSystemOptions(o, &loaded);
    EXPECT_TRUE(status.ok()) << status.describe();
    const RegKey root = settings::OpenKey(r::key);
    EXPECT_EQ(settings::Read(root, r::netstart), 21);
    EXPECT_EQ(settings::Read(root, r::DispSpeedUserMax), 77);
    // Every value the loader knows is stored afterwards.
    for (const settings::Setting* s : {static_cast<const settings::Setting*>(&r::DispSpeedMax),
                                       static_cast<const settings::Setting*>(&r::hotkeymail),
                                       static_cast<const settings::Setting*>(&r::LanShareInterface)})
      EXPECT_TRUE(settings::Has(root, *s)) << s->name;
  }
}

// The saved text "08" reads back as 8, and netUnit is the saved netOffsetUnit of 1.
TEST_F(SystemOptionsTest, TheMonitorsStartOffsetsAreWhatWasSaved) {
  ASSERT_TRUE(SaveSystemOptions(everyValueSet()).ok());
  const TStartOffsets offsets = ReadStartOffsets();
  EXPECT_EQ(offsets.phoneSeconds, 15);
  EXPECT_EQ(offsets.netSeconds, 8);
  EXPECT_TRUE(offsets.phoneTimeSource);
  EXPECT_FALSE(offsets.netTimeSource);
  EXPECT_EQ(offsets.netUnit, 1);
}

// While the UnwritableStore lives, every write fails. The status must list each failed value by
// name, and describe() must show one with its full key path. The scope ends before the checks so
// the store can be read again and shown to hold nothing new.
TEST_F(SystemOptionsTest, EveryValueThatCouldNotBeWrittenIsNamed) {
  TSaveStatus status;
  {
    tarrivo::testing::UnwritableStore broken(env.home());
    status = SaveSystemOptions(everyValueSet());
  }
  ASSERT_FALSE(status.ok());
  for (const settings::Setting* s : {static_cast<const settings::Setting*>(&settings::root::DispMsgStat),
                                     static_cast<const settings::Setting*>(&settings::root::hotkeymail),
                                     static_cast<const settings::Setting*>(&settings::root::LanShareInterface)}) {
    EXPECT_TRUE(std::any_of(status.failed.begin(), status.failed.end(), [s](const TFailedValue& f) {
      return f.name == s->name;
    })) << s->name;
  }
  EXPECT_NE(status.describe().find("Software\\Velquor\\Tarrivo\\DispMsgStat"), std::string::npos) << status.describe();
  // Nothing of it reached the store.
  EXPECT_EQ(LoadSystemOptions().lineSpeedScale, settings::NoKeyValue(settings::root::DispSpeedMax));
}

}  // namespace
}  // namespace tarrivo::core
