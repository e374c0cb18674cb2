#pragma once
// Records and tariffs for the pricing tests.

#include <cmath>
#include <string>

#include "core/accounts/account.h"
#include "core/records/feerecord.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"

namespace tarrivo::core::feetest {

inline TDateTime T(int h, int m, int s = 0) { return EncodeTime(h, m, s); }

// 2004-03-03 is a Wednesday; 03-06 a Saturday, 03-07 a Sunday.
inline TDateTime Wed() { return EncodeDate(2004, 3, 3); }
inline TDateTime Sat() { return EncodeDate(2004, 3, 6); }

// A network connection whose line and network times coincide.
inline TFeeRecord netRecord(TDateTime startDate, TDateTime start, TDateTime endDate, TDateTime end,
                            std::string account = "alice[16300]") {
  TFeeRecord r;
  r.startDate = startDate;
  r.dialTime = start;
  r.onlineTime = start;
  r.endDate = endDate;
  r.hangupTime = end;
  r.offlineTime = end;
  r.connected = 1;
  r.phoneDuration = ElapsedText(startDate, start, endDate, end);
  r.accountName = std::move(account);
  r.lineSpeed = 33600;
  r.serverAddress = "10.0.0.1";
  r.localAddress = "10.0.0.2";
  return r;
}

// A telephone call (not a network connection) to `number`.
inline TFeeRecord callRecord(TDateTime date, TDateTime start, TDateTime end, std::string number) {
  TFeeRecord r = netRecord(date, start, date, end, std::move(number));
  r.lineSpeed = kLinePhoneCall;
  r.bytesReceived = r.bytesSent = 0;
  return r;
}

// 3.00 per 60 minutes, no windows, no first period, no packages, no
// telephone charge: the plainest network tariff.
inline TAccountTariff plainTariff() {
  TAccountTariff t;
  t.phoneRate = 0;
  t.firstPeriodOn = false;
  t.firstPeriodRate = 0;
  t.phoneHoliday = false;
  t.netRate = 3;
  t.netUnitCount = 60;
  t.netUnitKind = kUnitMinutes;
  t.netHoliday = false;
  t.netOverTimeOn = false;
  t.netFirstPeriodOn = false;
  t.nightOn = false;
  return t;
}

// Amounts compared to the cent, the way they are shown.
inline long long cents(long double amount) { return std::llround(static_cast<double>(amount * 100)); }

}  // namespace tarrivo::core::feetest
