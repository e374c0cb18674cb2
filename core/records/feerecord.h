#pragma once
// One stored connection or telephone call (TFeeRecord) and the same record
// priced for display and totals (TFeeItem).
//
// These are the in-memory forms. The record files hold TFeeRecord as a fixed
// 184-byte layout (short texts as a length byte plus ANSI bytes); the file
// reader and writer map between the two. Field order follows that layout.
// Texts here are UTF-8.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/text/datetime.h"

namespace tarrivo::core {

// Values of the line-speed field other than a speed in bits per second.
// Stored in records:
inline constexpr std::int32_t kLinePhoneCall = -1000;     // a telephone call, not a network connection
inline constexpr std::int32_t kLineSettledNet = -888999;  // network part of a settled connection (no phone charge)
// Set by a caller that wants the network charge alone (network-records view):
inline constexpr std::int32_t kLineNetOnly = -1001;
// Written into a priced TFeeItem for telephone calls:
inline constexpr std::int32_t kLineInternational = -777;
inline constexpr std::int32_t kLineDomestic = -888;
inline constexpr std::int32_t kLineLocal = -999;

// Phone marks: how the telephone charge was reached.
inline constexpr std::int32_t kPhoneMarkOrdinary = 0;
inline constexpr std::int32_t kPhoneMarkDiscount = 2;
inline constexpr std::int32_t kPhoneMarkPackage = 8;

// Net marks, in rising priority (the last one that applies is kept).
inline constexpr std::int32_t kNetMarkOrdinary = 0;
inline constexpr std::int32_t kNetMarkConverted = 1;  // set by ConvertRecord, before pricing
inline constexpr std::int32_t kNetMarkDiscount = 2;
inline constexpr std::int32_t kNetMarkOverTime = 3;
inline constexpr std::int32_t kNetMarkPackage = 8;
inline constexpr std::int32_t kNetMarkPackageExhausted = 81;
inline constexpr std::int32_t kNetMarkCap = 9;
inline constexpr std::int32_t kNetMarkWithinBase = 53;

// Byte limits of the short texts in the stored layout (ANSI bytes).
inline constexpr std::size_t kFeeDurationMax = 20;
inline constexpr std::size_t kFeeAccountMax = 50;
inline constexpr std::size_t kFeeAddressMax = 20;
inline constexpr std::size_t kFeeNoteMax = 20;

struct TFeeRecord {
  TDateTime startDate = 0;     // day of the start, no time part
  TDateTime dialTime = 0;      // time of day the line was seized (phone charging starts)
  TDateTime onlineTime = 0;    // time of day the network connection came up
  TDateTime endDate = 0;       // day of the end
  TDateTime hangupTime = 0;    // time of day the line was released
  TDateTime offlineTime = 0;   // time of day the network connection ended
  std::uint8_t connected = 0;  // 1: recorded by the monitor, or a modem-log call that connected
  std::string phoneDuration;   // dial to hang-up as HH:MM:SS (hours may exceed 24), <= 20 bytes
  std::string accountName;     // account name; for a telephone call the dialed number, <= 50 bytes
  std::int32_t bytesReceived = 0;
  std::int32_t bytesSent = 0;
  std::int32_t lineSpeed = 0;  // bits per second, or one of the kLine* markers
  std::string serverAddress;   // dotted, <= 20 bytes
  std::string localAddress;    // dotted, <= 20 bytes

  bool operator==(const TFeeRecord&) const = default;
};

// The priced record's counts are 32-bit. A count beyond them (only an
// extreme charging unit of a tariff can make one) is held at the limit
// instead of wrapping around.
inline std::int32_t ItemCount(long long value) {
  return static_cast<std::int32_t>(
      std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

struct TFeeItem {
  std::int32_t phoneMark = 0;
  TDateTime startDate = 0;
  TDateTime dialTime = 0;
  std::int32_t netMark = 0;
  TDateTime endDate = 0;
  TDateTime hangupTime = 0;
  // Billed phone seconds. A reader sets -1 before ConvertRecord to mark a
  // record that could not be read; ConvertRecord then substitutes the error record.
  std::int32_t phoneSeconds = 0;
  std::int32_t phoneMinutes = 0;  // billed phone minutes
  std::int32_t phoneUnits = 0;
  long double phoneFee = 0;
  long double totalFee = 0;     // phone fee + net fee
  long double carryAmount = 0;  // kept by the caller; reset to 0 when negative or NaN
  TDateTime onlineTime = 0;
  TDateTime offlineTime = 0;
  std::int32_t netSeconds = 0;  // net charged seconds
  long double netFee = 0;
  std::int32_t bytesReceived = 0;
  std::int32_t bytesSent = 0;
  std::int32_t lineSpeed = 0;  // from the record, or kLineInternational/Domestic/Local
  std::string accountName;     // <= 50 bytes (the dialed number for telephone calls)
  std::string note;            // <= 20 bytes: country, area or "Local Phone"
  std::string serverAddress;   // <= 20 bytes
  std::string localAddress;    // <= 20 bytes
};

}  // namespace tarrivo::core
