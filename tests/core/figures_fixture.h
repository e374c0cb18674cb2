#pragma once
// Three months of records of three accounts, for the checks that every view
// gives a record the same price:
//   alice[16300]  settles on the 21st; a 2-hour package (share of 10.00),
//                 a first-three-minutes net rate, a priced phone line
//   bob[16900]    settles on the 5th; a traffic tariff with tiers
//   carol[16500]  settles on the 21st; a cap
// Month files as settlement leaves them, account by account:
//   fee200401.fic  alice 2003-12-21..2004-01-20, bob 2003-12-05..2004-01-04
//   fee200402.fic  alice 2004-01-21..2004-02-20, bob 2004-01-05..2004-02-04,
//                  carol
//   AutoGet.fic    two calls imported from the modem log
//   ThisMon.fic    the open period of all three, in the order of use, with
//                  a call of its own
// Local calls are 0.18 per 3 minutes (half price 21:00-07:00).

#include <filesystem>
#include <string>
#include <vector>

#include "core/records/feefile.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"
#include "platform/services.h"

namespace tarrivo::testing {

inline constexpr const char* kFiguresRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"DefaultName"="alice[16300]"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\balance]
"PhoneBalance"=dword:00000015

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\balance]
"PhoneBalance"=dword:00000015

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkfreephone"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Internet]
"Menet"="3.00"
"enCounter"="60"
"cbihour"=dword:00000001
"chkFirstnet"=hex:ff,ff,ff,ff
"Mefirstnet"="0.40"
"ChHoliday"=hex:00,00,00,00
"chknight"=hex:00,00,00,00
"chknetover"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Month]
"chkmonth"=hex:ff,ff,ff,ff
"chkMonthPack1"=hex:ff,ff,ff,ff
"meHour"="2"
"meMonth"="10"
"Month_calc_Sec"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16900]\balance]
"PhoneBalance"=dword:00000005

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16900]\Phone]
"chkfreephone"=hex:ff,ff,ff,ff

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16900]\Internet]
"chkFirstnet"=hex:00,00,00,00
"ChHoliday"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\bob[16900]\MonthFlux]
"chkFlux"=hex:ff,ff,ff,ff
"meFluxbaseFee"="20.00"
"meFluxbaseBytes"="10"
"overBytes"=dword:00000003
"meFlux_0"="1,0,20,0.50"
"meFlux_1"="1,20,60,0.40"
"meFlux_2"="0,60,1000,0.30"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\carol[16500]\balance]
"PhoneBalance"=dword:00000015

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\carol[16500]\Phone]
"chkfreephone"=hex:ff,ff,ff,ff

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\carol[16500]\Internet]
"chkFirstnet"=hex:00,00,00,00
"ChHoliday"=hex:00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\carol[16500]\Month]
"chkbigmonth"=hex:ff,ff,ff,ff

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

inline const std::vector<std::string>& figuresAccounts() {
  static const std::vector<std::string> names = {"alice[16300]", "bob[16900]", "carol[16500]"};
  return names;
}

// A connection of `minutes` minutes (and 17 seconds) from h:m, its traffic
// varied by the minute so that rows differ.
inline core::TFeeRecord figuresRecord(int y, int mo, int d, int h, int mi, int minutes, const std::string& account) {
  const int end = h * 60 + mi + minutes;
  core::TFeeRecord r = pricingRecord(y, mo, d, h, mi, 0, end / 60, end % 60, 17, account, 48000);
  r.onlineTime = r.dialTime + core::EncodeTime(0, 0, 6);  // the line comes up before the network
  r.bytesReceived = 400000 + 123457 * minutes + 1000 * mi;
  r.bytesSent = 75000 + 3001 * d;
  return r;
}

inline core::TFeeRecord figuresCall(int y, int mo, int d, int h, int mi, int minutes, const std::string& number) {
  const int end = h * 60 + mi + minutes;
  core::TFeeRecord r = pricingRecord(y, mo, d, h, mi, 0, end / 60, end % 60, 30, number, core::kLinePhoneCall);
  r.bytesReceived = r.bytesSent = 0;
  return r;
}

inline void writeFiguresRecords(const TestEnv& env) {
  using core::TFeeRecord;
  env.importRegistry(kFiguresRegistry);
  // The phone book lists the three accounts, in this order.
  env.writeFile("rasphone.pbk",
                "[Alice]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\n"
                "[Bob]\nPhoneNumber=16900\nUserName=bob\nDevice=sim\n"
                "[Carol]\nPhoneNumber=16500\nUserName=carol\nDevice=sim\n");
  platform::resetServices();
  const std::string a = "alice[16300]", b = "bob[16900]", c = "carol[16500]";
  std::filesystem::create_directories(env.path("Fee"));
  auto file = [&](const std::string& name, const std::vector<TFeeRecord>& records) {
    ASSERT_TRUE(core::WriteFeeFile(env.path("Fee/" + name), records));
  };
  file("fee200401.fic", {
                            figuresRecord(2003, 12, 22, 9, 0, 50, a),
                            figuresRecord(2003, 12, 28, 20, 30, 2, a),
                            figuresRecord(2004, 1, 3, 10, 0, 45, a),
                            figuresRecord(2004, 1, 10, 22, 15, 40, a),
                            figuresRecord(2004, 1, 18, 8, 0, 35, a),
                            figuresRecord(2003, 12, 10, 10, 0, 60, b),
                            figuresRecord(2003, 12, 20, 19, 0, 90, b),
                            figuresRecord(2004, 1, 2, 21, 0, 120, b),
                        });
  file("fee200402.fic", {
                            figuresRecord(2004, 1, 22, 9, 0, 55, a),
                            figuresRecord(2004, 1, 24, 13, 10, 1, a),
                            figuresRecord(2004, 1, 27, 20, 0, 48, a),
                            figuresRecord(2004, 2, 2, 7, 30, 30, a),
                            figuresRecord(2004, 2, 9, 18, 0, 44, a),
                            figuresRecord(2004, 2, 15, 11, 0, 3, a),
                            figuresRecord(2004, 1, 8, 9, 0, 70, b),
                            figuresRecord(2004, 1, 20, 22, 0, 100, b),
                            figuresRecord(2004, 1, 30, 12, 0, 80, b),
                            figuresRecord(2004, 1, 26, 14, 0, 30, c),
                        });
  // Calls the modem log gave: a local number.
  file("AutoGet.fic",
       {figuresCall(2004, 2, 23, 10, 0, 7, "88001234"), figuresCall(2004, 2, 28, 22, 10, 4, "88005678")});
  file("ThisMon.fic", {
                          figuresRecord(2004, 2, 6, 9, 0, 65, b),
                          figuresRecord(2004, 2, 14, 20, 0, 75, b),
                          figuresRecord(2004, 2, 21, 8, 0, 50, a),
                          figuresRecord(2004, 2, 22, 21, 30, 2, a),
                          figuresRecord(2004, 2, 24, 10, 0, 40, c),
                          figuresRecord(2004, 2, 25, 19, 0, 45, a),
                          figuresCall(2004, 2, 26, 9, 0, 12, "88001234"),
                          figuresRecord(2004, 2, 27, 12, 0, 95, b),
                          figuresRecord(2004, 3, 1, 20, 0, 50, a),
                          figuresRecord(2004, 3, 3, 9, 0, 3, a),
                          figuresRecord(2004, 3, 6, 14, 0, 30, a),
                      });
}

}  // namespace tarrivo::testing
