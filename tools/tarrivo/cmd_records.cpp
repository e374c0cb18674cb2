// tarrivo records / price: list record files and price them as the monitor's
// totals reader does.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/pricing/phonefee.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// An amount with four decimals, as "%.4Lf" writes it: the value is rounded
// to whole ten-thousandths (ties to even, as printf rounds them) and written
// with integer arithmetic. Values no 64-bit count holds go through printf.
void appendFee4(std::string& out, long double v) {
  // 9e14 times 10000 is 9e18, under the largest 64-bit count, so any value inside this bound
  // converts to units without overflow.
  constexpr long double kLargest = 9.0e14L;
  const long double product = v * 10000.0L;
  // Near a half the product's own rounding could decide: printf decides.
  const long double half = std::fabs(product - std::floor(product) - 0.5L);
  // half is the distance of the fraction from one half: 12345.6 gives 0.1 and is rounded below,
  // while 12345.5000001 gives less than 1e-6 and goes to printf. NaN and infinities fail both
  // bound comparisons, so they go to printf as well.
  if (!(v > -kLargest && v < kLargest) || half < 1e-6L) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4Lf", v);
    out += buf;
    return;
  }
  // nearbyint rounds in the current rounding mode, which by default is to nearest with ties to
  // even, so a product of 12345.6 becomes 12346.
  const long double scaled = std::nearbyint(product);
  // The sign is taken from v, not from the rounded value, so -0.00001 (whose product rounds to
  // zero) is written "-0.0000", as printf writes it.
  const bool negative = std::signbit(v);
  unsigned long long units = static_cast<unsigned long long>(negative ? -scaled : scaled);
  char digits[32];
  int n = 0;
  // Digits are gathered from the lowest up and reversed at the end: 12346 gives 6, 4, 3, 2, then
  // '.', then 1, read back as "1.2346".
  for (int i = 0; i < 4; ++i, units /= 10) digits[n++] = static_cast<char>('0' + units % 10);
  digits[n++] = '.';
  // The do-while writes at least one digit before the point, so a product of 500 gives "0.0500"
  // and not ".0500".
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  if (negative) digits[n++] = '-';
  while (n > 0) out += digits[--n];
}

void appendInt(std::string& out, long long v) {
  // 24 bytes hold any long long, which needs at most 20 characters including its sign.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// Keeps a text on its line of a tab-separated table.
std::string cell(std::string_view text) {
  // Tabs and line breaks become spaces, so a field can neither open a new column nor start a new
  // row.
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

// Opens the file only to test it; the reader is dropped at once.
bool openable(const std::string& path) { return FeeFileReader(path).isOpen(); }

// These names form the header of the text form, in the same order that runRecords writes the
// fields.
const char* const kRecordColumns[] = {"file",        "index",          "start_date",  "dial_time",
                                      "online_time", "end_date",       "hangup_time", "offline_time",
                                      "connected",   "phone_duration", "account",     "bytes_received",
                                      "bytes_sent",  "speed_field",    "server",      "local"};

int runRecords(const Invocation& inv) {
  const bool json = inv.has("--json");
  int rc = kExitOk;
  JsonWriter j;
  if (json) {
    j.beginArray();
  } else {
    std::string head;
    // Columns are joined by tabs, with no tab before the first.
    for (const char* c : kRecordColumns) head += std::string(head.empty() ? "" : "\t") + c;
    std::cout << head << '\n';
  }
  for (const std::string& operand : inv.operands) {
    const std::string file = CommandLinePath(operand);
    FeeFileReader reader(file);
    if (!reader.isOpen()) {
      std::cerr << "tarrivo: cannot open record file " << operand << "\n";
      rc = kExitFailed;
      continue;
    }
    TFeeRecord r;
    bool readable = true;
    while (reader.next(&r, &readable)) {
      // count() already includes the record just read, so the first record of a file has index 0.
      const long long index = static_cast<long long>(reader.count()) - 1;
      if (json) {
        // An unreadable record still gets its file, its index and readable:false, so its position
        // stays visible; its fields are left out.
        j.beginObject().key("file").string(operand).key("index").integer(index).key("readable").boolean(readable);
        if (readable) {
          j.key("start_date").string(DateToYMDText(r.startDate)).key("dial_time").string(TimeToHMSText(r.dialTime));
          j.key("online_time").string(TimeToHMSText(r.onlineTime)).key("end_date").string(DateToYMDText(r.endDate));
          j.key("hangup_time").string(TimeToHMSText(r.hangupTime));
          j.key("offline_time").string(TimeToHMSText(r.offlineTime));
          // The JSON form also gives the dial and hang-up moments as local ISO times built from
          // date plus time; the text form has no such columns.
          j.key("dialled").string(IsoLocalTime(r.startDate + r.dialTime));
          j.key("hung_up").string(IsoLocalTime(r.endDate + r.hangupTime));
          j.key("connected").integer(static_cast<int>(r.connected)).key("phone_duration").string(r.phoneDuration);
          j.key("account").string(r.accountName).key("bytes_received").integer(r.bytesReceived);
          j.key("bytes_sent").integer(r.bytesSent).key("speed_field").integer(r.lineSpeed);
          j.key("server").string(r.serverAddress).key("local").string(r.localAddress);
        }
        j.endObject();
        continue;
      }
      std::cout << cell(operand) << '\t' << index << '\t';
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
    // For a file that opened but whose reading stopped on an error, ReportFailedReads reports it
    // and its result becomes rc.
    if (reader.readError()) rc = ReportFailedReads({file});
  }
  if (json) {
    j.endArray();
    std::cout << j.text();
  }
  return rc;
}

// One priced record of `tarrivo price --json`: the same figures as the
// columns of appendPriceLine, as JSON values.
void appendPriceObject(std::string& out, const TFeeItem& i, std::string_view note) {
  JsonWriter j;
  std::string f;
  // Fees are formatted by appendFee4 and passed as number text, so the JSON shows the same
  // four-decimal figures as the tab columns.
  j.beginObject()
      .key("start_date")
      .string(DateToYMDText(i.startDate))
      .key("dial_time")
      .string(TimeToHMSText(i.dialTime));
  j.key("dialled").string(IsoLocalTime(i.startDate + i.dialTime)).key("account").string(i.accountName);
  j.key("speed_field").integer(i.lineSpeed).key("phone_minutes").integer(i.phoneMinutes);
  j.key("phone_units").integer(i.phoneUnits);
  appendFee4(f, i.phoneFee);
  j.key("phone_fee").number(f).key("net_seconds").integer(i.netSeconds);
  f.clear();
  appendFee4(f, i.netFee);
  j.key("net_fee").number(f);
  f.clear();
  appendFee4(f, i.totalFee);
  j.key("total_fee").number(f).key("phone_mark").integer(i.phoneMark).key("net_mark").integer(i.netMark);
  j.key("note").string(note).endObject();
  std::string text = j.text();
  // The writer's last character is dropped before the object is added to the records array that
  // runPrice builds.
  text.pop_back();
  out += text;
}

// One priced record of `tarrivo price`: a line of tab-separated columns.
void appendPriceLine(std::string& out, const TFeeItem& i, std::string_view note) {
  // Every column except the note is followed by a tab; the note ends the line.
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
  // This column order matches the header that runPrice writes.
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
}

int runPrice(const Invocation& inv) {
  const bool json = inv.has("--json");
  const bool totalsLine = inv.has("--totals");
  int rc = kExitOk;
  PriceWalkInput input;
  if (inv.operands.empty()) {
    // The month files carry the running totals of billing periods that
    // reach into the open period; their own records are not listed.
    input.files = OpenPeriodPricingFiles(FeeDirectory(), &input.settledFiles);
  } else {
    for (const std::string& operand : inv.operands) {
      const std::string file = CommandLinePath(operand);
      // An unopenable file sets the failed exit code, but it is still added to the list given to
      // PriceRecordFiles.
      if (!openable(file)) {
        std::cerr << "tarrivo: cannot open record file " << operand << "\n";
        rc = kExitFailed;
      }
      input.files.push_back(file);
    }
  }
  // Accounts, holiday and special-day lists, the default account and today's date fill the inputs
  // that the pricing walk uses.
  connection::TAccountListing accounts = connection::BuildMachineAccountList();
  input.accountNames = accounts.accountNames;
  const HolidayMarkers markers = ReadHolidayMarkers();
  LoadSpecialLists(input.holidays, input.specials, markers.month, markers.day);
  input.defaultAccount = GetDefaultAccount();
  input.today = Today();

  long double sum = 0;
  long long count = 0;
  // Lines are gathered and written in large blocks.
  constexpr std::size_t kFlushAt = 1 << 16;
  std::string out = json ? std::string("{\"records\":[")
                         : std::string(
                               "start_date\tdial_time\taccount\tspeed_field\tphone_minutes\tphone_units"
                               "\tphone_fee\tnet_seconds\tnet_fee\ttotal_fee\tphone_mark\tnet_mark\tnote\n");
  // The extra room leaves space for one more line past the flush point, so the line that crosses
  // kFlushAt usually fits without a reallocation.
  out.reserve(kFlushAt + 1024);
  const PriceWalkTotals totals = PriceRecordFiles(input, accounts.table, [&](const PricedRecord& p) {
    // Records from settled files are neither listed nor added to the sum.
    if (p.settled) return;
    const TFeeItem& i = p.item;
    std::string_view note = i.note;
    // An unreadable record's note takes precedence over a skipped one, and either replaces the
    // record's own note.
    if (!p.readable)
      note = "unreadable";
    else if (p.skipped)
      note = "skipped: negative date or time";
    if (json) {
      // count shows whether an object has already been written, so commas go only between objects.
      if (count > 0) out += ',';
      appendPriceObject(out, i, note);
    } else {
      appendPriceLine(out, i, note);
    }
    ++count;
    // Output is written once 64 KiB has gathered; whatever remains goes out after the walk.
    if (out.size() >= kFlushAt) {
      std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
    // The sum includes every listed record, including those marked unreadable or skipped.
    sum += i.totalFee;
  });
  // The JSON form always ends with the total; the text form ends with it only when --totals is
  // given.
  if (json) {
    out += "],\"total_fee\":";
    appendFee4(out, sum);
    out += "}\n";
  } else if (totalsLine) {
    out += "total\t";
    appendFee4(out, sum);
    out += '\n';
  }
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  std::cout.flush();
  // The larger of the two codes is returned, so a file that could not be opened before the walk
  // still fails the run even when every read succeeded.
  return std::max(rc, ReportFailedReads(totals.failedFiles));
}

const CommandRegistration recordsRegistration{
    Command{"records",
            "FILE...",
            "list record files, one tab-separated line per record (unreadable records marked)",
            "",
            {JsonOption()},
            1,
            -1,
            runRecords}};

const CommandRegistration priceRegistration{
    Command{"price",
            "[FILE...]",
            "price records as the monitor's totals do (default: Fee/AutoGet.fic then Fee/ThisMon.fic), one "
            "tab-separated line per record",
            "",
            {JsonOption(), {"--totals", "", "end with a line \"total\" and the sum of the total fees"}},
            0,
            -1,
            runPrice}};

}  // namespace
}  // namespace tarrivo::cli
