// tarrivo records / price: list record files and price them as the monitor's
// totals reader does.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/datetime.h"
#include "core/feefile.h"
#include "core/phonefee.h"
#include "core/pricewalk.h"
#include "core/pub.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// An amount with four decimals, as "%.4Lf" writes it: the value is rounded
// to whole ten-thousandths (ties to even, as printf rounds them) and written
// with integer arithmetic. Values no 64-bit count holds go through printf.
void appendFee4(std::string& out, long double v) {
  constexpr long double kLargest = 9.0e14L;
  const long double product = v * 10000.0L;
  // Near a half the product's own rounding could decide: printf decides.
  const long double half = std::fabs(product - std::floor(product) - 0.5L);
  if (!(v > -kLargest && v < kLargest) || half < 1e-6L) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4Lf", v);
    out += buf;
    return;
  }
  const long double scaled = std::nearbyint(product);
  const bool negative = std::signbit(v);
  unsigned long long units = static_cast<unsigned long long>(negative ? -scaled : scaled);
  char digits[32];
  int n = 0;
  for (int i = 0; i < 4; ++i, units /= 10) digits[n++] = static_cast<char>('0' + units % 10);
  digits[n++] = '.';
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  if (negative) digits[n++] = '-';
  while (n > 0) out += digits[--n];
}

void appendInt(std::string& out, long long v) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// Keeps a text on its line of a tab-separated table.
std::string cell(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

bool openable(const std::string& path) { return FeeFileReader(path).isOpen(); }

int runRecords(const Args& args) {
  if (args.empty()) {
    std::cerr << "usage: tarrivo records FILE...\n";
    return 2;
  }
  int rc = 0;
  std::cout << "file\tindex\tstart_date\tdial_time\tonline_time\tend_date\thangup_time\toffline_time\tconnected"
               "\tphone_duration\taccount\tbytes_received\tbytes_sent\tspeed_field\tserver\tlocal\n";
  for (const std::string& file : args) {
    FeeFileReader reader(file);
    if (!reader.isOpen()) {
      std::cerr << "tarrivo: cannot open record file " << file << "\n";
      rc = 1;
      continue;
    }
    TFeeRecord r;
    bool readable = true;
    while (reader.next(&r, &readable)) {
      std::cout << cell(file) << '\t' << reader.count() - 1 << '\t';
      if (!readable) {
        std::cout << "unreadable\n";
        continue;
      }
      std::cout << DateToYMDText(r.startDate) << '\t' << TimeToHMSText(r.dialTime) << '\t'
                << TimeToHMSText(r.onlineTime) << '\t' << DateToYMDText(r.endDate) << '\t'
                << TimeToHMSText(r.hangupTime) << '\t' << TimeToHMSText(r.offlineTime) << '\t'
                << static_cast<int>(r.connected) << '\t' << cell(r.phoneDuration) << '\t' << cell(r.accountName) << '\t'
                << r.bytesReceived << '\t' << r.bytesSent << '\t' << r.lineSpeed << '\t' << cell(r.serverAddress)
                << '\t' << cell(r.localAddress) << '\n';
    }
    if (reader.readError()) rc = ReportFailedReads({file});
  }
  return rc;
}

int runPrice(const Args& args) {
  int rc = 0;
  PriceWalkInput input;
  if (args.empty()) {
    // The month files carry the running totals of billing periods that
    // reach into the open period; their own records are not listed.
    input.files = OpenPeriodPricingFiles(FeeDirectory(), &input.settledFiles);
  } else {
    for (const std::string& file : args) {
      if (!file.empty() && file[0] == '-') {
        std::cerr << "usage: tarrivo price [FILE...]\n";
        return 2;
      }
      if (!openable(file)) {
        std::cerr << "tarrivo: cannot open record file " << file << "\n";
        rc = 1;
      }
      input.files.push_back(file);
    }
  }
  connection::TAccountListing accounts = connection::BuildMachineAccountList();
  input.accountNames = accounts.accountNames;
  const HolidayMarkers markers = ReadHolidayMarkers();
  LoadSpecialLists(input.holidays, input.specials, markers.month, markers.day);
  input.defaultAccount = GetDefaultAccount();
  input.today = Today();

  long double sum = 0;
  // Lines are gathered and written in large blocks.
  constexpr std::size_t kFlushAt = 1 << 16;
  std::string out = "start_date\tdial_time\taccount\tspeed_field\tphone_minutes\tphone_units\tphone_fee\tnet_seconds"
                    "\tnet_fee\ttotal_fee\tphone_mark\tnet_mark\tnote\n";
  out.reserve(kFlushAt + 512);
  const PriceWalkTotals totals = PriceRecordFiles(input, accounts.table, [&](const PricedRecord& p) {
    if (p.settled) return;
    const TFeeItem& i = p.item;
    std::string_view note = i.note;
    if (!p.readable)
      note = "unreadable";
    else if (p.skipped)
      note = "skipped: negative date or time";
    auto text = [&](std::string_view t) {
      out += t;
      out += '\t';
    };
    auto number = [&](long long v) {
      appendInt(out, v);
      out += '\t';
    };
    auto fee = [&](long double v) {
      appendFee4(out, v);
      out += '\t';
    };
    text(DateToYMDText(i.startDate));
    text(TimeToHMSText(i.dialTime));
    text(cell(i.accountName));
    number(i.lineSpeed);
    number(i.phoneMinutes);
    number(i.phoneUnits);
    fee(i.phoneFee);
    number(i.netSeconds);
    fee(i.netFee);
    fee(i.totalFee);
    number(i.phoneMark);
    number(i.netMark);
    out += cell(note);
    out += '\n';
    if (out.size() >= kFlushAt) {
      std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
    sum += i.totalFee;
  });
  out += "total\t";
  appendFee4(out, sum);
  out += '\n';
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  std::cout.flush();
  return std::max(rc, ReportFailedReads(totals.failedFiles));
}

const CommandRegistration recordsRegistration{
    Command{"records",
            "  records FILE...              list record files, one tab-separated line per record\n"
            "                               (unreadable records marked)\n",
            runRecords}};

const CommandRegistration priceRegistration{
    Command{"price",
            "  price [FILE...]              price records as the monitor's totals do (default:\n"
            "                               Fee/AutoGet.fic then Fee/ThisMon.fic); tab-separated,\n"
            "                               last line: total\n",
            runPrice}};

}  // namespace
}  // namespace tarrivo::cli
