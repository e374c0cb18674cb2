#pragma once
// A small period of records with known prices, shared by the pricing walk
// tests and the end-to-end test of the console: the worked examples of the
// tariff rules are among them.
//   ThisMon.fic: 61 min 10 s connection (3.00 per hour by minutes: 3.10),
//                a record with a negative hang-up time (skipped), a damaged
//                record (unreadable), a 30 min connection today (1.50).
//   AutoGet.fic: a local call 20:55:00-21:05:30 (0.18 per 3 minutes, 50 %
//                from 21:00 to 07:00: 0.54).
// Today is Monday 2004-03-15.

#include <string>

#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"

namespace tarrivo::testing {

inline constexpr const char* kPricingRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]]
"pastTime"="00:10:00"
"pastFee"="2.00"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkfreephone"=hex:ff,ff,ff,ff

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="3.00"
"enCounter"="60"
"cbihour"=dword:00000001
"chkFirstnet"=hex:00,00,00,00
"ChHoliday"=hex:00,00,00,00
"chknight"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\local]
"fees"="0.180"
"agioRate"="50"
"agioSitem"="21:00"
"agioEitem"="07:00"
"times"="3"
"cblphour"=dword:00000001
"agioHoliday"=hex:00,00,00,00
"chkFirstCall"=hex:00,00,00,00
)";

inline core::TDateTime pricingToday() { return core::EncodeDate(2004, 3, 15); }

inline core::TFeeRecord pricingRecord(int y, int m, int d, int h0, int m0, int s0, int h1, int m1, int s1,
                                      std::string account, std::int32_t speed) {
  core::TFeeRecord r;
  r.startDate = core::EncodeDate(y, m, d);
  r.endDate = r.startDate;
  r.dialTime = core::EncodeTime(h0, m0, s0);
  r.onlineTime = r.dialTime;
  r.hangupTime = core::EncodeTime(h1, m1, s1);
  r.offlineTime = r.hangupTime;
  r.connected = speed == core::kLinePhoneCall ? 0 : 1;
  r.phoneDuration = core::ElapsedText(r.startDate, r.dialTime, r.endDate, r.hangupTime);
  r.accountName = std::move(account);
  r.lineSpeed = speed;
  r.bytesReceived = 3000000;
  r.bytesSent = 500000;
  r.serverAddress = "202.96.134.133";
  r.localAddress = "61.140.12.7";
  return r;
}

// Writes the period's two record files into <home>/Fee.
inline void writePricingPeriod(const TestEnv& env) {
  using namespace core;
  TFeeRecord skipped = pricingRecord(2004, 3, 3, 9, 0, 0, 9, 10, 0, "alice[16300]", 48000);
  skipped.hangupTime = -0.5;
  FeeRecordBytes damaged = EncodeFeeRecord(pricingRecord(2004, 3, 4, 9, 0, 0, 9, 10, 0, "alice[16300]", 48000));
  damaged[49] = 77;  // a phone-duration length no record can have
  auto raw = [](const FeeRecordBytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); };
  env.writeFile("Fee/ThisMon.fic",
                raw(EncodeFeeRecord(pricingRecord(2004, 3, 1, 10, 0, 0, 11, 1, 10, "alice[16300]", 48000))) +
                    raw(EncodeFeeRecord(skipped)) + raw(damaged) +
                    raw(EncodeFeeRecord(pricingRecord(2004, 3, 15, 8, 0, 0, 8, 30, 0, "alice[16300]", 48000))));
  env.writeFile("Fee/AutoGet.fic",
                raw(EncodeFeeRecord(pricingRecord(2004, 3, 2, 20, 55, 0, 21, 5, 30, "88001234", kLinePhoneCall))));
}

}  // namespace tarrivo::testing
