// tarrivo records / price: list record files and price them as the monitor's
// totals reader does.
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

std::string fee4(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4Lf", v);
  return buf;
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
    if (reader.readError()) {
      std::cerr << "tarrivo: reading " << file << " stopped on an I/O error\n";
      rc = 1;
    }
  }
  return rc;
}

int runPrice(const Args& args) {
  int rc = 0;
  PriceWalkInput input;
  if (args.empty()) {
    input.files = OpenPeriodFiles(FeeDirectory());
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
  std::cout << "start_date\tdial_time\taccount\tspeed_field\tphone_minutes\tphone_units\tphone_fee\tnet_seconds"
               "\tnet_fee\ttotal_fee\tphone_mark\tnet_mark\tnote\n";
  const PriceWalkTotals totals = PriceRecordFiles(input, accounts.table, [&](const PricedRecord& p) {
    const TFeeItem& i = p.item;
    std::string note = i.note;
    if (!p.readable)
      note = "unreadable";
    else if (p.skipped)
      note = "skipped: negative date or time";
    std::cout << DateToYMDText(i.startDate) << '\t' << TimeToHMSText(i.dialTime) << '\t' << cell(i.accountName) << '\t'
              << i.lineSpeed << '\t' << i.phoneMinutes << '\t' << i.phoneUnits << '\t' << fee4(i.phoneFee) << '\t'
              << i.netSeconds << '\t' << fee4(i.netFee) << '\t' << fee4(i.totalFee) << '\t' << i.phoneMark << '\t'
              << i.netMark << '\t' << cell(note) << '\n';
    sum += i.totalFee;
  });
  std::cout << "total\t" << fee4(sum) << '\n';
  for (const std::string& f : totals.failedFiles) {
    std::cerr << "tarrivo: reading " << f << " stopped on an I/O error\n";
    rc = 1;
  }
  return rc;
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
