// The totals reader's work (TReadTotalRec): the month and day totals of the
// open period from the record files.
#include <algorithm>
#include <cstdint>

#include "core/account.h"
#include "core/feefile.h"
#include "core/netfee.h"
#include "core/pub.h"
#include "core/settle.h"
#include "monitor/meter.h"

namespace tarrivo::monitor {

TotalsResult ReadTotals(const TotalsRequest& request, const std::atomic<bool>* stop) {
  TotalsResult result;
  core::TAccountList& accounts = result.accounts;
  accounts = request.accounts;
  const int count = std::clamp(accounts.count, 0, core::kMaxAccounts);
  for (int n = 0; n < core::kMaxAccounts; ++n) {
    const auto i = static_cast<std::size_t>(n);
    accounts.monthPhoneFee[i] = 0;
    accounts.monthNetFee[i] = 0;
    accounts.monthPhoneMinutes[i] = 0;
    accounts.monthNetSeconds[i] = 0;
    accounts.carryFee[i] = 0;
    accounts.carrySeconds[i] = 0;
    accounts.monthOnlineSeconds[i] = 0;
    accounts.monthTotalFee[i] = 0;
    accounts.monthTraffic[i] = 0;
    accounts.lastEnd[i] = 0;
    accounts.recordCount[i] = 0;
  }

  auto indexOf = [&](const std::string& name) -> int {
    const auto it = std::find(request.accountNames.begin(), request.accountNames.end(), name);
    return it == request.accountNames.end() ? -1 : static_cast<int>(it - request.accountNames.begin());
  };

  // Records of one account usually come together: the tariff is loaded anew
  // only when the account changes (initially no account matches).
  std::string tariffKey = std::string(1, '\0');
  core::TAccountTariff tariff;
  bool packageExhausted = false;
  SuiteTotals& suite = result.suite;

  for (std::string_view name : {core::kAutoGetFile, core::kThisMonFile}) {
    core::FeeFileReader reader(core::FeeFilePath(request.feeDir, name));
    if (!reader.isOpen()) continue;
    bool damaged = false;
    core::TFeeRecord record;
    bool readable = true;
    while (!(stop && *stop) && reader.next(&record, &readable)) {
      if (!readable) {
        // A damaged record counts in no total; the good ones around it do.
        damaged = true;
        continue;
      }
      if (record.startDate < 0 || record.dialTime < 0 || record.endDate < 0 || record.hangupTime < 0) continue;
      const std::string key = core::Trim(record.accountName);
      if (key != tariffKey) {
        core::LoadAccountTariff(key, tariff, request.accountNames);
        tariffKey = key;
      }
      int index = core::FindAccountIndex(key, request.accountNames);
      if (index < 0) index = indexOf(request.defaultAccount);
      if (index < 0 || index >= core::kMaxAccounts) index = 0;
      const auto i = static_cast<std::size_t>(index);

      core::TFeeItem item;
      core::ConvertRecord(record, item);
      core::PriceRecord(record, index, item, false, tariff, request.specials, request.holidays, packageExhausted,
                        accounts);
      accounts.lastEnd[i] = record.endDate + record.hangupTime;
      const auto megabytes = static_cast<std::int32_t>(
          (static_cast<std::int64_t>(record.bytesReceived) + record.bytesSent) / 1000000);
      suite.monthFee += item.totalFee;
      suite.monthMB += megabytes;
      suite.monthSeconds += item.netSeconds;
      accounts.monthTotalFee[i] += item.totalFee;
      accounts.monthOnlineSeconds[i] += item.netSeconds;
      accounts.recordCount[i] += 1;
      if (record.startDate == request.today) {
        suite.dayFee += item.totalFee;
        suite.dayMB += megabytes;
        suite.daySeconds += item.netSeconds;
        result.day[i].seconds += item.netSeconds;
        result.day[i].fee += item.totalFee;
        result.day[i].connections += 1;
      }
    }
    if (damaged || reader.readError()) result.failedFiles.emplace_back(name);
  }

  // The monthly night package of the last tariff read is a fee of the month.
  if (tariffKey.size() != 1 || tariffKey[0] != '\0') {
    if (tariff.nightOn) suite.monthFee += tariff.nightFee;
  }

  // Carry-over of every account.
  for (int n = 0; n < count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    long long seconds = 0;
    long double amount = 0;
    core::ReadCarryOver(accounts.accountNames[i], &seconds, &amount);
    accounts.carrySeconds[i] = static_cast<std::int32_t>(seconds);
    accounts.carryFee[i] = amount;
    suite.monthSeconds += static_cast<std::int32_t>(seconds);
    suite.monthFee += amount;
  }
  return result;
}

}  // namespace tarrivo::monitor
