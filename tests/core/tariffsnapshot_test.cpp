// Pricing from a tariff snapshot against pricing that reads every tariff from
// the registry per record and per call, and the walk's checkpoint.
#include "core/pricing/tariffsnapshot.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "feetest_util.h"
#include "fixtures/testenv.h"
#include "platform/paths.h"

namespace tarrivo::core {
namespace {

using testing::TarrivoTest;

// The only account the walk lists; each row replaces all of this account's keys.
constexpr const char* kAccount = "alice[16300]";

// Call tariffs, holidays and free numbers shared by every row.
constexpr const char* kCommon = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\SpecDial\SpecDial]
"95555"=""

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\SpecDial\Holiday]
"03月08日"=""
"05月01日"=""

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\local]
"fees"="0.18"
"agioRate"="50"
"agioSitem"="21:00"
"agioEitem"="07:00"
"times"="3"
"cblphour"=dword:00000001
"agioHoliday"=hex:ff,ff,ff,ff
"chkFirstCall"=hex:ff,ff,ff,ff
"FirstCall"="0.11"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\0086\Standard]
"timestart1"="00:00"
"Timestop1"="07:00"
"everyDayAgio"="40"
"timestart2"="21:00"
"Timestop2"="23:59"
"SpecialDayAgio"="20"
"Pwhile"="6"
"cbdphour"=dword:00000002

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\0086\Area]
"025"="南京[0.30]"
"010"="北京[0.40]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\Country\Standard]
"ChkHoliday"=hex:ff,ff,ff,ff
"Pwhile"="1"
"cbdphour"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\country\country]
"44"="英国[8.00]"
"1"="美国[7.20]"
)";

// One tariff setup: a name for the trace and registry text for the account's sections, each
// beginning with the "[A\" shorthand that rowRegistry expands.
struct TariffRow {
  const char* name;
  const char* keys;  // the account's keys (below ...\Tarrivo\alice[16300])
};

// Row 0 stores nothing, so defaults apply; row 6, the packages row, is the one the checkpoint
// tests use.
const TariffRow kRows[] = {
    {"stored defaults", ""},
    {"time tariff by hours, first period, phone by started minutes",
     "[A\\Internet]\n\"Menet\"=\"4.00\"\n\"enCounter\"=\"1\"\n\"cbihour\"=dword:00000000\n"
     "\"chkFirstnet\"=hex:ff,ff,ff,ff\n\"Mefirstnet\"=\"0.30\"\n"
     "[A\\Phone]\n\"Mephone\"=\"0.11\"\n\"TurnTimesTag\"=hex:00,00,00,00\n"},
    {"night rate",
     "[A\\Internet]\n\"chknight\"=hex:ff,ff,ff,ff\n\"Menight0\"=\"23:00\"\n\"menight1\"=\"07:00\"\n"
     "\"ChHoliday\"=hex:00,00,00,00\n"},
    {"holiday discount",
     "[A\\Internet]\n\"ChHoliday\"=hex:ff,ff,ff,ff\n\"Menrt0\"=\"18:00\"\n\"menrt1\"=\"08:00\"\n\"MeNRate\"=\"30\"\n"},
    {"discount windows and holidays",
     "[A\\Internet]\n\"ChHoliday\"=hex:ff,ff,ff,ff\n"
     "[A\\AgioNetTime]\n\"09:00|60\"=\"07:00\"\n\"02:00|20\"=\"22:00\"\n\"14:30|80\"=\"12:00\"\n"
     "[A\\AgioPhoneTime]\n\"08:00|50\"=\"20:00\"\n\"13:00|70\"=\"11:00\"\n"
     "[A\\Phone]\n\"CHHoliday\"=hex:ff,ff,ff,ff\n"},
    {"over-time rate and the phone volume band",
     "[A\\Internet]\n\"chknetover\"=hex:ff,ff,ff,ff\n\"Ment\"=\"2\"\n\"Men1\"=\"9.00\"\n"
     "[A\\Phone]\n\"Mept1\"=\"1\"\n\"Mept2\"=\"3\"\n\"MepRate\"=\"40\"\n"},
    {"monthly packages with a minimum, phone included",
     "[A\\Month]\n\"chkmonth\"=hex:ff,ff,ff,ff\n\"chkPhoneMonth\"=hex:ff,ff,ff,ff\n"
     "\"chkMonthPack1\"=hex:ff,ff,ff,ff\n\"meHour\"=\"2\"\n\"meMonth\"=\"10\"\n"
     "\"chkMonthPack2\"=hex:ff,ff,ff,ff\n\"meHour1\"=\"5\"\n\"meMonth1\"=\"20\"\n"
     "\"chkmonthLow\"=hex:ff,ff,ff,ff\n\"meMinuteLow\"=\"30\"\n\"Month_calc_Sec\"=hex:00,00,00,00\n"},
    {"cap", "[A\\Month]\n\"chkbigmonth\"=hex:ff,ff,ff,ff\n"},
    {"traffic tiers",
     "[A\\MonthFlux]\n\"chkFlux\"=hex:ff,ff,ff,ff\n\"meFluxbaseFee\"=\"20.00\"\n\"meFluxbaseBytes\"=\"10\"\n"
     "\"overBytes\"=dword:00000003\n\"meFlux_0\"=\"1,0,20,0.50\"\n\"meFlux_1\"=\"1,20,60,0.40\"\n"
     "\"meFlux_2\"=\"0,60,1000,0.30\"\n"},
    {"phone quota and free phone", "[A\\Phone]\n\"chkPlimited\"=hex:ff,ff,ff,ff\n\"mePlimited\"=\"25.00\"\n"},
};

std::string rowRegistry(const TariffRow& row) {
  // The leading "[-...]" section deletes the account's key on import, so no row inherits values
  // from the row before it.
  std::string keys = "\n[-HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]]\n";
  keys += row.keys;
  // One billing period for the month of records: it settles on the 1st.
  keys += "[A\\balance]\n\"PhoneBalance\"=dword:00000001\n";
  // Each "[A\" (three characters) becomes the account's full key path on a new line; for example
  // "[A\Phone]" becomes the account key followed by "\Phone]". The replacement holds no "[A\", so
  // the loop ends.
  for (std::size_t at; (at = keys.find("[A\\")) != std::string::npos;)
    keys.replace(at, 3, "\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\");
  // The shared call tariffs come first, then the account's sections.
  return std::string(kCommon) + keys;
}

// A month of connections at every hour, weekdays, weekends and holidays,
// with local, domestic, international, free and unknown calls among them.
std::vector<TFeeRecord> monthOfRecords() {
  using namespace feetest;
  std::vector<TFeeRecord> records;
  const char* const numbers[] = {"88886666", "02588886666", "0044207946000", "95555", "0999123456", "0011234567"};
  // Sixty records: i and i + 31 fall on the same day of March.
  for (int i = 0; i < 60; ++i) {
    const TDateTime day = EncodeDate(2004, 3, 1) + i % 31;
    // For example, i = 1 starts at minute 211, that is 03:31, and i = 2 at minute 422, that is
    // 07:02.
    const int startMinute = (i * 211) % 1440;
    // Durations run from 1 to 190 minutes, plus i % 50 seconds.
    const int minutes = 1 + (i * 37) % 190;
    const TDateTime start = T(startMinute / 60, startMinute % 60, (i * 13) % 60);
    const TDateTime end = day + start + SecondsToDays(minutes * 60.0 + i % 50);
    // Every fifth record (i = 4, 9, ...) is a call, twelve in all, dialling the numbers in turn.
    if (i % 5 == 4) {
      // The call's end is held to its start day, since only a time of day is passed for it.
      TFeeRecord c = callRecord(day, start, TimeOf(std::min(end, day + 0.9999)), numbers[i % 6]);
      records.push_back(c);
      continue;
    }
    // "bob[16300]" is not in the account list, so these records fall back to the default account.
    TFeeRecord r = netRecord(day, start, DateOf(end), TimeOf(end), i % 7 == 3 ? "bob[16300]" : kAccount);
    // The % binds before the +, so received bytes run from 1000000 to just under 10000000.
    r.bytesReceived = 1000000 + i * 2345678 % 9000000;
    r.bytesSent = 100000 + i * 34567 % 900000;
    // Net records with i % 11 == 6 (6, 17, 28, 50) carry kLineSettledNet.
    if (i % 11 == 6) r.lineSpeed = kLineSettledNet;
    records.push_back(r);
  }
  return records;
}

class TariffSnapshotTest : public TarrivoTest {
 protected:
  void SetUp() override {
    // The fee files of every test are written under Fee.
    platform::makeDirectories(env.path("Fee"));
    accounts.count = 1;
    accounts.slot[0].accountName = kAccount;
  }

  // The walk reads one file, and "today" lies inside the month of records. The two separators
  // given to LoadSpecialLists match the form of the holiday names in kCommon.
  PriceWalkInput walkInput() {
    PriceWalkInput input;
    input.files = {env.path("Fee/ThisMon.fic")};
    input.accountNames = {kAccount};
    input.defaultAccount = GetDefaultAccount();
    input.today = EncodeDate(2004, 3, 10);
    LoadSpecialLists(input.holidays, input.specials, "月", "日");
    return input;
  }

  TAccountList accounts;
};

// Every row: the walk's items and running totals equal those of pricing each
// record with its tariff read from the registry and each call with the call
// tariffs read for that call.
TEST_F(TariffSnapshotTest, SnapshotPricingEqualsRegistryPricing) {
  const std::vector<TFeeRecord> records = monthOfRecords();
  for (const TariffRow& row : kRows) {
    SCOPED_TRACE(row.name);
    env.importRegistry(rowRegistry(row));
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), records));
    const PriceWalkInput input = walkInput();

    // Both paths start from the same copy of the account table, so their month totals can be
    // compared slot by slot.
    TAccountList byRegistry = accounts;
    std::vector<TFeeItem> expected;
    // The same exhausted flag is carried from record to record, as PriceRecord receives it by
    // reference.
    bool exhausted = false;
    for (const TFeeRecord& r : records) {
      TAccountTariff tariff;
      // The reference path rereads the tariff for every record, which is what the snapshot must
      // reproduce.
      LoadAccountTariff(Trim(r.accountName), tariff, input.accountNames);
      // The index is found the same way for both paths: first the record's account, then the
      // default account, then slot 0.
      int index = FindAccountIndex(Trim(r.accountName), input.accountNames);
      if (index < 0) index = FindAccountIndex(input.defaultAccount, input.accountNames);
      if (index < 0) index = 0;
      TFeeItem item;
      ConvertRecord(r, item);
      PriceRecord(r, index, item, false, tariff, input.specials, input.holidays, exhausted, byRegistry);
      expected.push_back(item);
    }

    TAccountList bySnapshot = accounts;
    std::vector<TFeeItem> got;
    // The callback receives each priced record in file order, so got[i] pairs with records[i].
    PriceRecordFiles(input, bySnapshot, [&](const PricedRecord& p) { got.push_back(p.item); });
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i) + " " + records[i].accountName);
      EXPECT_EQ(got[i].phoneFee, expected[i].phoneFee);
      EXPECT_EQ(got[i].netFee, expected[i].netFee);
      EXPECT_EQ(got[i].totalFee, expected[i].totalFee);
      EXPECT_EQ(got[i].phoneMinutes, expected[i].phoneMinutes);
      EXPECT_EQ(got[i].phoneUnits, expected[i].phoneUnits);
      EXPECT_EQ(got[i].phoneSeconds, expected[i].phoneSeconds);
      EXPECT_EQ(got[i].netSeconds, expected[i].netSeconds);
      EXPECT_EQ(got[i].phoneMark, expected[i].phoneMark);
      EXPECT_EQ(got[i].netMark, expected[i].netMark);
      EXPECT_EQ(got[i].lineSpeed, expected[i].lineSpeed);
      EXPECT_EQ(got[i].note, expected[i].note);
    }
    for (std::size_t i = 0; i < bySnapshot.slot.size(); ++i) {
      EXPECT_EQ(bySnapshot.slot[i].monthPhoneFee, byRegistry.slot[i].monthPhoneFee) << i;
      EXPECT_EQ(bySnapshot.slot[i].monthNetFee, byRegistry.slot[i].monthNetFee) << i;
      EXPECT_EQ(bySnapshot.slot[i].monthPhoneMinutes, byRegistry.slot[i].monthPhoneMinutes) << i;
      EXPECT_EQ(bySnapshot.slot[i].monthNetSeconds, byRegistry.slot[i].monthNetSeconds) << i;
      EXPECT_EQ(bySnapshot.slot[i].monthTraffic, byRegistry.slot[i].monthTraffic) << i;
    }
  }
}

TEST_F(TariffSnapshotTest, ASettingChangeAppliesFromTheNextSnapshot) {
  env.importRegistry(rowRegistry(kRows[0]));
  TTariffSnapshotRequest request;
  request.accountNames = {kAccount};
  request.defaultAccount = kAccount;
  const auto first = TTariffSnapshot::Load(request);
  // Refresh hands back the very same snapshot pointer when nothing in the registry was written.
  EXPECT_EQ(TTariffSnapshot::Refresh(first, request), first) << "nothing written: the same snapshot";
  const long double rate = first->Find(kAccount)->netRate;
  // Writes a new net rate straight to the account's Internet key, after the first snapshot was
  // loaded.
  RegKey::root(std::string(kAccount) + "\\Internet", true).setText("Menet", "7.00");
  EXPECT_EQ(first->Find(kAccount)->netRate, rate) << "a snapshot never changes";
  const auto second = TTariffSnapshot::Refresh(first, request);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->Find(kAccount)->netRate, 7.0L);
  // The new snapshot must not be taken as pricing like the old one.
  EXPECT_FALSE(second->PricesLike(*first, first->tariffs()));
}

// --- The checkpoint.

class CheckpointTest : public TariffSnapshotTest {
 protected:
  void SetUp() override {
    TariffSnapshotTest::SetUp();
    // Records 0 to 39 are walked here and the walk's state is kept in checkpoint; records 40 to 59
    // are held back in rest.
    env.importRegistry(rowRegistry(kRows[6]));  // packages: the order of records matters
    const std::vector<TFeeRecord> all = monthOfRecords();
    first.assign(all.begin(), all.begin() + 40);
    rest.assign(all.begin() + 40, all.end());
    ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), first));
    input = walkInput();
    input.snapshot = snapshotFor(nullptr);
    // A null start walks from the beginning; the checkpoint is filled at the end of the walk.
    PriceRecordFilesFrom(input, table, nullptr, &checkpoint);
    ASSERT_FALSE(checkpoint.files.empty());
  }

  std::shared_ptr<const TTariffSnapshot> snapshotFor(const PriceWalkCheckpoint* from) {
    TTariffSnapshotRequest request;
    request.accountNames = input.accountNames;
    request.defaultAccount = input.defaultAccount;
    request.specials = input.specials;
    request.holidays = input.holidays;
    // With a checkpoint, the request carries the checkpoint's names and its snapshot, so Refresh
    // can return that snapshot unchanged.
    if (from) request.names = CheckpointNames(*from);
    return TTariffSnapshot::Refresh(from ? from->snapshot : nullptr, request);
  }

  // Continues from the checkpoint and checks the result against a walk from
  // the start; gives whether it continued.
  bool continuedMatchesFresh() {
    input.snapshot = snapshotFor(&checkpoint);
    TAccountList continued = accounts;
    PriceWalkCheckpoint next;
    const PriceWalkTotals a = PriceRecordFilesFrom(input, continued, &checkpoint, &next);
    TAccountList fresh = accounts;
    const PriceWalkTotals b = PriceRecordFiles(input, fresh);
    EXPECT_EQ(a.monthFee, b.monthFee);
    EXPECT_EQ(a.dayFee, b.dayFee);
    EXPECT_EQ(a.monthSeconds, b.monthSeconds);
    EXPECT_EQ(a.monthBytes, b.monthBytes);
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.accountDayCount, b.accountDayCount);
    for (std::size_t i = 0; i < continued.slot.size(); ++i) {
      EXPECT_EQ(continued.slot[i].monthNetFee, fresh.slot[i].monthNetFee) << i;
      EXPECT_EQ(continued.slot[i].monthNetSeconds, fresh.slot[i].monthNetSeconds) << i;
      EXPECT_EQ(continued.slot[i].recordCount, fresh.slot[i].recordCount) << i;
      EXPECT_EQ(continued.slot[i].lastEnd, fresh.slot[i].lastEnd) << i;
    }
    return a.resumed;
  }

  std::vector<TFeeRecord> first, rest;
  PriceWalkInput input;
  TAccountList table = accounts;
  PriceWalkCheckpoint checkpoint;
};

TEST_F(CheckpointTest, AppendedRecordsAreAllThatIsPriced) {
  ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
  std::size_t visited = 0;
  input.snapshot = snapshotFor(&checkpoint);
  TAccountList continued = accounts;
  PriceRecordFilesFrom(input, continued, &checkpoint, nullptr, [&](const PricedRecord&) { ++visited; });
  // Only the 20 appended records are priced; the 40 before the checkpoint are not visited again.
  EXPECT_EQ(visited, rest.size());
  EXPECT_TRUE(continuedMatchesFresh());
}

// Each change that makes the checkpoint void: the totals are computed afresh.
TEST_F(CheckpointTest, IsVoidAfterATariffChangeASettlementOrARewrite) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"tariff change",
       [this] {
         RegKey::root(std::string(kAccount) + "\\Month", true).setText("meMonth", "12");
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
       }},
      {"call tariff change",
       [this] {
         RegKey::root("0086\\Area", true).setText("025", "南京[0.35]");
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
       }},
      {"settlement",
       [this] {
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
         const SettleOutcome o = SettleAccount(env.path("Fee"), {kAccount}, 0, /*force=*/true);
         ASSERT_EQ(o.result, SettleResult::kSettled);
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
       }},
      {"rewritten file of the same length",
       [this] {
         std::vector<TFeeRecord> changed = first;
         // Same record count, so the file keeps its length and only its content differs.
         changed.back().bytesReceived += 5000000;
         ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), changed));
       }},
      {"last record changed in place",
       [this] {
         std::FILE* f = std::fopen(env.path("Fee/ThisMon.fic").c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         const unsigned char traffic[4] = {0x40, 0x4b, 0x4c, 0x00};  // 5 000 000 bytes received
         // Overwrites four bytes inside the last of the first 40 records, then appends, so the
         // file only grows past the checkpoint.
         ASSERT_EQ(std::fseek(f, static_cast<long>((first.size() - 1) * kFeeRecordSize + 124), SEEK_SET), 0);
         ASSERT_EQ(std::fwrite(traffic, 1, sizeof traffic, f), sizeof traffic);
         std::fclose(f);
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
       }},
      {"rewritten shorter and grown again",
       [this] {
         // The file ends up with 10 + 20 + 20 = 50 records, longer than the 40 checkpointed, so
         // its length alone cannot show the rewrite.
         std::vector<TFeeRecord> shorter(first.begin(), first.begin() + 10);
         ASSERT_TRUE(WriteFeeFile(env.path("Fee/ThisMon.fic"), shorter));
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/ThisMon.fic"), rest));
       }},
      {"records imported into an earlier file",
       [this] {
         // An earlier file is added to both the input and the checkpoint, with an empty mark, and
         // then grows by one record.
         input.files.insert(input.files.begin(), env.path("Fee/AutoGet.fic"));
         checkpoint.files = input.files;
         checkpoint.marks.insert(checkpoint.marks.begin(), FeeFileMark{});
         ASSERT_TRUE(AppendFeeRecords(env.path("Fee/AutoGet.fic"), {rest.front()}));
       }},
      {"a new day", [this] { input.today += 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs again for each case, rewriting the first 40 records and making a new checkpoint
    // before the change.
    SetUp();
    c.change();
    EXPECT_FALSE(continuedMatchesFresh());
  }
}

}  // namespace
}  // namespace tarrivo::core
