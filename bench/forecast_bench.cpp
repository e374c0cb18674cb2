// The month-end forecast for 10 accounts whose open period holds a year of
// records (automatic settlement off): the whole year is priced, then each
// account's billing period gives the pattern that is continued and priced
// three times (forecast, low, high). Beside it the plain pricing walk of the
// same files, which the forecast runs first. Real files, real pricing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_records.h"
#include "core/history/forecast.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "platform/registry.h"

namespace {

using namespace tarrivo::core;

constexpr int kAccounts = 10;
constexpr int kDays = 365;
constexpr int kPerDay = 20;  // connections a day: two per account
std::string gHome;
std::vector<std::string> gNames;

std::string nameOf(int a) { return "user" + std::to_string(a) + "[163" + std::to_string(10 + a) + "]"; }

// Four kinds of tariff in turn: by the minute, a package with an over-time
// rate, a capped package, traffic with tiers; settlement days spread.
std::string registryText() {
  std::string r = "REGEDIT4\n";
  for (int a = 0; a < kAccounts; ++a) {
    const std::string key = "\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\" + nameOf(a);
    r += key + "\\balance]\n\"PhoneBalance\"=dword:0000000" + std::to_string(1 + a % 9) + "\n";
    r += key + "\\Internet]\n\"Menet\"=\"3.00\"\n\"enCounter\"=\"60\"\n\"cbihour\"=dword:00000001\n";
    switch (a % 4) {
      case 1:
        r += "\"chknetover\"=hex:ff,ff,ff,ff\n\"Ment\"=\"15\"\n\"Men1\"=\"6.00\"\n";
        r += key +
             "\\Month]\n\"chkmonth\"=hex:ff,ff,ff,ff\n\"chkMonthPack1\"=hex:ff,ff,ff,ff\n\"meHour\"=\"15\"\n"
             "\"meMonth\"=\"30\"\n";
        break;
      case 2:
        r += key +
             "\\Month]\n\"chkmonth\"=hex:ff,ff,ff,ff\n\"chkMonthPack1\"=hex:ff,ff,ff,ff\n\"meHour\"=\"40\"\n"
             "\"meMonth\"=\"50\"\n\"chkbigmonth\"=hex:ff,ff,ff,ff\n";
        break;
      case 3:
        r += key +
             "\\MonthFlux]\n\"chkFlux\"=hex:ff,ff,ff,ff\n\"meFluxbaseFee\"=\"75.00\"\n\"meFluxbaseBytes\"=\"900\"\n";
        break;
      default:
        break;
    }
  }
  return r;
}

void writeYear() {
  std::vector<TFeeRecord> records;
  records.reserve(static_cast<std::size_t>(kDays * kPerDay));
  for (int i = 0; i < kDays * kPerDay; ++i) {
    TFeeRecord r = tarrivo::bench::benchRecord(i, kPerDay, 0);
    // From 2004-01-01, each record to the next account in turn.
    const double shift = EncodeDate(2004, 1, 1) - EncodeDate(1995, 1, 1);
    r.startDate += shift;
    r.endDate += shift;
    r.accountName = gNames[static_cast<std::size_t>(i % kAccounts)];
    records.push_back(r);
  }
  if (!WriteFeeFile(gHome + "/Fee/ThisMon.fic", records)) {
    std::fprintf(stderr, "cannot write the record file\n");
    std::exit(1);
  }
}

ForecastInput input() {
  ForecastInput in;
  in.recordDir = gHome + "/Fee";
  in.accountNames = gNames;
  in.defaultAccount = gNames[0];
  LoadSpecialLists(in.holidays, in.specials, "月", "日");
  in.now = EncodeDateTime(2004, 12, 30, 12, 0, 0);  // the last day of the year's records
  return in;
}

void BM_ForecastTenAccountsYear(benchmark::State& state) {
  const ForecastInput in = input();
  int forecasts = 0;
  for (auto _ : state) {
    const ForecastResult r = ForecastAccounts(in);
    for (const AccountForecast& f : r.accounts) forecasts += f.enough ? 1 : 0;
    benchmark::DoNotOptimize(r);
  }
  if (forecasts != kAccounts * static_cast<int>(state.iterations())) state.SkipWithError("an account without forecast");
  state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_ForecastTenAccountsYear)->Unit(benchmark::kMillisecond);

// The pricing walk alone over the same files (what the monitor's totals
// reader runs without a checkpoint).
void BM_PriceWalkSameYear(benchmark::State& state) {
  const ForecastInput in = input();
  PriceWalkInput walk;
  walk.files = OpenPeriodFiles(in.recordDir);
  walk.accountNames = in.accountNames;
  walk.defaultAccount = in.defaultAccount;
  walk.specials = in.specials;
  walk.holidays = in.holidays;
  walk.today = DateOf(in.now);
  for (auto _ : state) {
    TAccountList table;
    table.count = kAccounts;
    const PriceWalkTotals t = PriceRecordFiles(walk, table);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * kDays * kPerDay);
}
BENCHMARK(BM_PriceWalkSameYear)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  gHome = tarrivo::bench::MakeBenchHome();
  if (gHome.empty()) return 1;
  for (int a = 0; a < kAccounts; ++a) gNames.push_back(nameOf(a));
  std::string error;
  if (!tarrivo::platform::RegImportText(registryText(), &error)) {
    std::fprintf(stderr, "cannot fill the registry: %s\n", error.c_str());
    return 1;
  }
  std::filesystem::create_directories(gHome + "/Fee");
  writeYear();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tarrivo::bench::RemoveBenchHome(gHome);
  return 0;
}
