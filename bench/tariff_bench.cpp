// Cost per record of pricing: the history browser prices whole years of
// records with PriceRecord, the monitor one record per second.
//
//   BM_PriceNetOrdinary      a dial-up connection: phone line charge with the
//                            first three minutes, time tariff, no windows
//   BM_PriceNetWindows       21 extra discount windows for net and phone,
//                            holiday switches on, 10 holidays, records spread
//                            over every weekday
//   BM_PriceNetTraffic       traffic tariff with a base allowance and 10 tiers
//   BM_PricePhoneCall/0,1,2  local, domestic and international calls priced
//                            from call tariffs loaded once (as a pricing run
//                            does with its snapshot)
//   BM_PricePhoneCallFromRegistry/0,1,2  the same calls reading their
//                            tariffs from the registry per call
//   BM_LoadTariffSnapshot    loading the snapshot of one account and the
//                            call tariffs
// and the parts the costs are made of.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "core/pricing/netfee.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/tariffsnapshot.h"
#include "core/records/feerecord.h"
#include "core/text/pub.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace {

using namespace tarrivo::core;
namespace fs = std::filesystem;

// A private program directory and registry for the run.
class BenchEnv {
 public:
  // Makes a fresh directory with mkdtemp and sets the program home, the registry file and
  // XDG_RUNTIME_DIR to it before resetServices. It then imports the call tariffs: one key of local
  // call settings, an area list and a country list whose values hold a name and a price in
  // brackets. A failed mkdtemp or import aborts, so no benchmark prices against an empty store.
  BenchEnv() {
    std::string tmpl = (fs::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    setenv("TARRIVO_HOME", dir_.c_str(), 1);
    setenv("TARRIVO_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    tarrivo::platform::resetServices();
    std::string error;
    const char* reg = R"(REGEDIT4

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

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\0086\Area]
"021"="上海[0.30]"
"022"="天津[0.30]"
"023"="重庆[0.30]"
"024"="沈阳[0.30]"
"025"="南京[0.30]"
"027"="武汉[0.30]"
"028"="成都[0.30]"
"029"="西安[0.30]"
"010"="北京[0.30]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\Country\Standard]

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\country\country]
"81"="日本[7.20]"
"82"="韩国[7.20]"
"44"="英国[8.00]"
"49"="德国[8.00]"
"33"="法国[8.00]"
"1"="美国[8.00]"
)";
    if (!tarrivo::platform::RegImportText(reg, &error)) std::abort();
  }
  // Resets the services before deleting the directory they were set to; removal errors are
  // ignored.
  ~BenchEnv() {
    tarrivo::platform::resetServices();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

// Builds a connected net record. The dial time is startMinute wrapped to a day, always 17 seconds
// past the minute; online follows 25 s later, hangup comes minutes plus 41 s after dialing, and
// offline 2 s before hangup. End date and time are split from one sum, so a late start crosses
// midnight: startMinute 1430 with 20 minutes dials at 23:50:17 and hangs up at 00:10:58 the next
// day.
TFeeRecord netRecord(TDateTime date, int startMinute, int minutes, int bytes) {
  TFeeRecord r;
  r.startDate = date;
  r.dialTime = EncodeTime(startMinute / 60 % 24, startMinute % 60, 17);
  r.onlineTime = r.dialTime + SecondsToDays(25);
  const TDateTime end = date + r.dialTime + SecondsToDays(minutes * 60.0 + 41);
  r.endDate = DateOf(end);
  r.hangupTime = TimeOf(end);
  r.offlineTime = r.hangupTime - SecondsToDays(2);
  r.connected = 1;
  r.phoneDuration = ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
  r.accountName = "alice[16300]";
  r.bytesReceived = bytes;
  r.bytesSent = bytes / 8;
  r.lineSpeed = 44000;
  return r;
}

// A month of connections of varying length and hour, every weekday.
std::vector<TFeeRecord> monthOfRecords(int bytes) {
  // 256 records over the 31 days of March 2004, with start minute (i*97)%1440 and length
  // 5+(i*37)%180 minutes. So i = 1 starts at 01:37 on 2 March and lasts 42 minutes; received bytes
  // grow by 1000 per record.
  std::vector<TFeeRecord> records;
  const TDateTime first = EncodeDate(2004, 3, 1);
  for (int i = 0; i < 256; ++i)
    records.push_back(netRecord(first + i % 31, (i * 97) % 1440, 5 + (i * 37) % 180, bytes + i * 1000));
  return records;
}

TAccountTariff ordinaryTariff() {
  TAccountTariff t;     // the stored defaults of an account without keys...
  t.phoneRate = 0.09L;  // ...with a telephone charge of 0.09 per 3 minutes
  t.firstPeriodRate = 0.2L;
  t.netHoliday = false;
  return t;
}

THolidayList tenHolidays() { return {"0101", "0501", "0502", "0503", "1001", "1002", "1003", "0308", "0601", "1225"}; }

// Prices the records in a cycle: ConvertRecord fills the item and PriceRecord then completes it.
// The account list, the exhausted flag and the item carry over between iterations; the account
// list is emptied each time i reaches a multiple of 4096, first at the 4096th record.
void runPricing(benchmark::State& state, const TAccountTariff& tariff, const std::vector<TFeeRecord>& records,
                const THolidayList& holidays) {
  TAccountList accounts;
  const TSpecialList specials{"16300", "95555"};
  bool exhausted = false;
  TFeeItem item;
  std::size_t i = 0;
  for (auto _ : state) {
    const TFeeRecord& r = records[i++ % records.size()];
    if ((i & 4095) == 0) accounts = TAccountList{};  // a new month now and then
    ConvertRecord(r, item);
    PriceRecord(r, 0, item, false, tariff, specials, holidays, exhausted, accounts);
    benchmark::DoNotOptimize(item.totalFee);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_PriceNetOrdinary(benchmark::State& state) { runPricing(state, ordinaryTariff(), monthOfRecords(2000000), {}); }
BENCHMARK(BM_PriceNetOrdinary);

// Fills every discount window for net and phone. Window i runs from i:00 to half past hour
// (i+3)%24 and pays 20+i percent, so i = 22 gives 22:00 to 01:30, across midnight.
void BM_PriceNetWindows(benchmark::State& state) {
  TAccountTariff t = ordinaryTariff();
  t.netHoliday = true;
  t.phoneHoliday = true;
  for (TDiscountWindows* w : {&t.netWindows, &t.phoneWindows}) {
    w->count = kMaxDiscountWindows;
    for (int i = 0; i < kMaxDiscountWindows; ++i) {
      w->start[i] = EncodeTime(i, 0, 0);
      w->end[i] = EncodeTime((i + 3) % 24, 30, 0);  // some across midnight
      w->payPercent[i] = 20 + i;
    }
  }
  runPricing(state, t, monthOfRecords(2000000), tenHolidays());
}
BENCHMARK(BM_PriceNetWindows);

// Contiguous traffic tiers of 100 each, starting at 0 to 100, with a price falling 0.02 per tier:
// tier 0 costs 0.50, tier 3 costs 0.44.
void BM_PriceNetTraffic(benchmark::State& state) {
  TAccountTariff t = ordinaryTariff();
  t.fluxOn = true;
  t.fluxTierCount = kMaxFluxTiers;
  for (int i = 0; i < kMaxFluxTiers; ++i) {
    t.fluxTierOn[i] = 1;
    t.fluxTierFrom[i] = i * 100;
    t.fluxTierTo[i] = (i + 1) * 100;
    t.fluxTierPrice[i] = 0.5L - i * 0.02L;
  }
  runPricing(state, t, monthOfRecords(9000000), {});
}
BENCHMARK(BM_PriceNetTraffic);

// 64 calls of 1 to 20 minutes with no traffic; the line speed is set to kLinePhoneCall and the
// account name carries the dialled number.
std::vector<TFeeRecord> callsTo(const char* number) {
  std::vector<TFeeRecord> calls;
  for (int i = 0; i < 64; ++i) {
    TFeeRecord r = netRecord(EncodeDate(2004, 3, 1) + i % 31, (i * 131) % 1440, 1 + i % 20, 0);
    r.lineSpeed = kLinePhoneCall;
    r.accountName = number;
    calls.push_back(r);
  }
  return calls;
}

// Picked by the benchmark argument 0, 1 or 2; the second starts with an area code and the third
// contains a country code listed in BenchEnv's import.
const char* const kNumbers[] = {"88886666", "02588886666", "0044207946000"};

// Prices calls to the number of the benchmark's argument with `price`.
template <typename Price>
void runCalls(benchmark::State& state, Price price) {
  BenchEnv env;
  const std::vector<TFeeRecord> calls = callsTo(kNumbers[state.range(0)]);
  const TSpecialList specials{"16300", "95555"};
  const THolidayList holidays = tenHolidays();
  const TCallTariffs tariffs = LoadCallTariffs();
  TFeeItem item;
  std::size_t i = 0;
  for (auto _ : state) {
    const TFeeRecord& r = calls[i++ % calls.size()];
    ConvertRecord(r, item);
    price(r, item, specials, holidays, tariffs);
    benchmark::DoNotOptimize(item.totalFee);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_PricePhoneCall(benchmark::State& state) {
  runCalls(state, [](const TFeeRecord& r, TFeeItem& item, const TSpecialList& specials, const THolidayList& holidays,
                     const TCallTariffs& tariffs) { PricePhoneCall(r, item, specials, holidays, tariffs); });
}
BENCHMARK(BM_PricePhoneCall)->Arg(0)->Arg(1)->Arg(2);

// The tariffs argument is ignored, so PricePhoneCall is called without them.
void BM_PricePhoneCallFromRegistry(benchmark::State& state) {
  runCalls(state, [](const TFeeRecord& r, TFeeItem& item, const TSpecialList& specials, const THolidayList& holidays,
                     const TCallTariffs&) { PricePhoneCall(r, item, specials, holidays); });
}
BENCHMARK(BM_PricePhoneCallFromRegistry)->Arg(0)->Arg(1)->Arg(2);

void BM_LoadTariffSnapshot(benchmark::State& state) {
  BenchEnv env;
  TTariffSnapshotRequest request;
  request.accountNames = {"alice[16300]"};
  request.defaultAccount = "alice[16300]";
  request.holidays = tenHolidays();
  // The loaded snapshot is discarded; each iteration is one whole load.
  for (auto _ : state) benchmark::DoNotOptimize(TTariffSnapshot::Load(request));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LoadTariffSnapshot)->Unit(benchmark::kMicrosecond);

// --- The parts.
void BM_ComputeLineCharge(benchmark::State& state) {
  const std::vector<TFeeRecord> records = monthOfRecords(0);
  const TAccountTariff t = ordinaryTariff();
  const TSpecialList specials{"16300", "95555"};
  const THolidayList holidays;
  // minutes is passed on and carries over between records; it is reset every 4096 records as in
  // runPricing.
  std::int64_t minutes = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeLineCharge(records[i++ % records.size()], minutes, t, specials, holidays));
    if ((i & 4095) == 0) minutes = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ComputeLineCharge);

void BM_ComputeNetFee(benchmark::State& state) {
  const std::vector<TFeeRecord> records = monthOfRecords(2000000);
  const TAccountTariff t = ordinaryTariff();
  const THolidayList holidays;
  // The elapsed seconds and traffic carry over and are reset every 4096 records; exhausted and fee
  // are never reset.
  std::int64_t seconds = 0;
  std::int32_t traffic = 0;
  long double fee = 0;
  bool exhausted = false;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ComputeNetFee(records[i++ % records.size()], seconds, traffic, t, holidays, exhausted, fee));
    if ((i & 4095) == 0) {
      seconds = 0;
      traffic = 0;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ComputeNetFee);

void BM_WindowSecondsWithHolidays(benchmark::State& state) {
  const std::vector<TFeeRecord> records = monthOfRecords(0);
  const THolidayList holidays = tenHolidays();
  std::size_t i = 0;
  for (auto _ : state) {
    const TFeeRecord& r = records[i++ % records.size()];
    // A 21:00 to 07:00 window, which crosses midnight, with the holiday switch on, over each
    // record's online and offline times.
    benchmark::DoNotOptimize(WindowSeconds(holidays, true, EncodeTime(21, 0, 0), EncodeTime(7, 0, 0), r.onlineTime,
                                           r.offlineTime, r.endDate, r.startDate));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_WindowSecondsWithHolidays);

void BM_DurationTexts(benchmark::State& state) {
  const std::vector<TFeeRecord> records = monthOfRecords(0);
  std::size_t i = 0;
  for (auto _ : state) {
    const TFeeRecord& r = records[i++ % records.size()];
    // Times the round trip from the record's times to a duration text and from that text back to
    // minutes by TextToMinutesUp.
    const std::string text = ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
    benchmark::DoNotOptimize(TextToMinutesUp(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DurationTexts);

}  // namespace

BENCHMARK_MAIN();
