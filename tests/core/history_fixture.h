#pragma once
// Record files across a year end with a settlement day of 20, for the
// history query, the console's `history` and the browser:
//   fee200311.fic  2003-12-05 connection (settled on 2003-12-20)
//   fee200312.fic  settled on 2004-01-20: 2003-12-25 connection, a
//                  connection over midnight 2003-12-31 23:50 - 2004-01-01
//                  00:20, a damaged record, 2004-01-05 connection (61 min
//                  10 s, 3.10), a local call on 2004-01-08, a connection of
//                  an unlisted account on 2004-01-09, 2004-01-05 connection
//                  (30 min, 1.50) stored out of order
//   fee200401.fic  empty
//   AutoGet.fic    local call 2004-01-06 20:55:00 - 21:05:30 (0.54)
//   ThisMon.fic    2004-01-22 connection, 2004-01-23 with a negative time
// The tariffs are those of the pricing fixture (3.00 per hour by minutes,
// local calls 0.18 per 3 minutes, half price 21:00-07:00).

#include <string>
#include <vector>

#include "core/records/feefile.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"

namespace tarrivo::testing {

inline constexpr const char* kHistoryRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\balance]
"PhoneBalance"=dword:00000014

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\balance]
"PhoneBalance"=dword:00000014
)";

inline std::string historyBytes(const std::vector<core::FeeRecordBytes>& records) {
  std::string out;
  for (const auto& b : records) out.append(reinterpret_cast<const char*>(b.data()), b.size());
  return out;
}

inline core::FeeRecordBytes historyRecord(int y, int m, int d, int h0, int m0, int s0, int h1, int m1, int s1,
                                          std::string account = "alice[16300]", std::int32_t speed = 48000) {
  return core::EncodeFeeRecord(pricingRecord(y, m, d, h0, m0, s0, h1, m1, s1, std::move(account), speed));
}

inline void writeHistoryYearEnd(const TestEnv& env) {
  using namespace core;
  env.importRegistry(kPricingRegistry);
  env.importRegistry(kHistoryRegistry);

  TFeeRecord overMidnight = pricingRecord(2003, 12, 31, 23, 50, 0, 0, 20, 0, "alice[16300]", 48000);
  overMidnight.endDate = EncodeDate(2004, 1, 1);
  overMidnight.phoneDuration = "00:30:00";
  FeeRecordBytes damaged = historyRecord(2004, 1, 4, 9, 0, 0, 9, 10, 0);
  damaged[49] = 77;  // a phone-duration length no record can have
  TFeeRecord negative = pricingRecord(2004, 1, 23, 9, 0, 0, 9, 10, 0, "alice[16300]", 48000);
  negative.hangupTime = -0.5;

  env.writeFile("Fee/fee200311.fic", historyBytes({historyRecord(2003, 12, 5, 10, 0, 0, 11, 0, 0)}));
  env.writeFile("Fee/fee200312.fic",
                historyBytes({historyRecord(2003, 12, 25, 10, 0, 0, 11, 0, 0), EncodeFeeRecord(overMidnight), damaged,
                              historyRecord(2004, 1, 5, 10, 0, 0, 11, 1, 10),
                              historyRecord(2004, 1, 8, 10, 0, 0, 10, 5, 0, "88001234", kLinePhoneCall),
                              historyRecord(2004, 1, 9, 8, 0, 0, 8, 30, 0, "bob[16900]"),
                              historyRecord(2004, 1, 5, 8, 0, 0, 8, 30, 0)}));
  env.writeFile("Fee/fee200401.fic", "");
  env.writeFile("Fee/AutoGet.fic",
                historyBytes({historyRecord(2004, 1, 6, 20, 55, 0, 21, 5, 30, "88001234", kLinePhoneCall)}));
  env.writeFile("Fee/ThisMon.fic",
                historyBytes({historyRecord(2004, 1, 22, 10, 0, 0, 10, 30, 0), EncodeFeeRecord(negative)}));
}

}  // namespace tarrivo::testing
