#pragma once
// The records and tariffs the record benchmarks price: one network account
// at 3.00 per hour (with a supplement of time used before metering) and
// local calls at 0.18, and records of ten years of use.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/history/historyquery.h"
#include "core/pricing/phonefee.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "platform/registry.h"

namespace tarrivo::bench {

inline constexpr const char* kPricingRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]]
"pastTime"="00:10:00"
"pastFee"="1.50"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"Mephone"="0.090"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="3.00"
"enCounter"="60"
"cbihour"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\local]
"fees"="0.180"
"agioSitem"="21:00"
"agioEitem"="07:00"
)";

// Record `index` of a series from 1995-01-01 with `perDay` records a day:
// lengths from 10 to 70 minutes, traffic of a few megabytes; every
// `phoneEvery`-th record (none when 0) a local telephone call.
inline core::TFeeRecord benchRecord(int index, int perDay, int phoneEvery) {
  using namespace core;
  const std::int64_t i = index;
  TFeeRecord r;
  r.startDate = EncodeDate(1995, 1, 1) + static_cast<double>(i / perDay);
  r.endDate = r.startDate;
  r.dialTime = EncodeTime(static_cast<int>(8 + i % 14), static_cast<int>(i * 7 % 60), static_cast<int>(i * 13 % 60));
  r.onlineTime = r.dialTime + SecondsToDays(20);
  r.hangupTime = r.dialTime + SecondsToDays(static_cast<double>(600 + i * 37 % 3600));
  r.offlineTime = r.hangupTime - SecondsToDays(1);
  r.connected = 1;
  r.phoneDuration = ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
  r.bytesReceived = static_cast<std::int32_t>(1000000 + i * 7919 % 5000000);
  r.bytesSent = static_cast<std::int32_t>(100000 + i * 104729 % 500000);
  r.serverAddress = "202.96.134.133";
  r.localAddress = "61.140.12.7";
  if (phoneEvery > 0 && index % phoneEvery == 0) {
    r.accountName = "88001234";
    r.lineSpeed = kLinePhoneCall;
    r.connected = 0;
  } else {
    r.accountName = "alice[16300]";
    r.lineSpeed = 48000;
  }
  return r;
}

// A temporary program directory and registry holding kPricingRegistry;
// empty when it could not be made.
// The history read of the records under `dir`/Fee as the browser makes it
// for the benchmarks' one account, and that account's table.
inline core::HistoryReadOptions benchHistoryOptions(const std::string& dir) {
  core::HistoryReadOptions o;
  o.recordDir = dir + "/Fee";
  o.accountNames = {"alice[16300]"};
  o.defaultAccount = "alice[16300]";
  o.today = core::EncodeDate(2004, 6, 1);
  core::LoadSpecialLists(o.holidays, o.specials, "月", "日");
  return o;
}

inline core::TAccountList benchAccountTable() {
  core::TAccountList a;
  a.count = 1;
  a.slot[0].accountName = "alice[16300]";
  return a;
}

inline std::string MakeBenchHome() {
  std::string dir = (std::filesystem::temp_directory_path() / "tarrivo-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  setenv("TARRIVO_HOME", dir.c_str(), 1);
  setenv("TARRIVO_REGISTRY", (dir + "/registry.db").c_str(), 1);
  platform::RegResetStore();
  std::string error;
  if (!platform::RegImportText(kPricingRegistry, &error)) {
    std::fprintf(stderr, "cannot fill the registry: %s\n", error.c_str());
    return {};
  }
  return dir;
}

inline void RemoveBenchHome(const std::string& dir) {
  platform::RegResetStore();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace tarrivo::bench
