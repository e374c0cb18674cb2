#include "core/pricewalk.h"

#include <map>

#include "core/feefile.h"
#include "core/language.h"
#include "core/pub.h"
#include "core/settle.h"
#include "platform/paths.h"

namespace tarrivo::core {

namespace {

void zeroRunningTotals(TAccountList& a) {
  a.monthPhoneFee.fill(0);
  a.monthNetFee.fill(0);
  a.monthPhoneMinutes.fill(0);
  a.monthNetSeconds.fill(0);
  a.carryFee.fill(0);
  a.carrySeconds.fill(0);
  a.monthOnlineSeconds.fill(0);
  a.monthTotalFee.fill(0);
  a.monthTraffic.fill(0);
  a.lastEnd.fill(0);
  a.recordCount.fill(0);
}

std::int32_t megabytes(const TFeeRecord& r) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(r.bytesReceived) + r.bytesSent) / 1000000);
}

}  // namespace

HolidayMarkers ReadHolidayMarkers() {
  HolidayMarkers m;
  TLanguage language;
  if (language.LoadCurrent("Chinese(GB-T)")) {
    // An empty marker would remove nothing and leave names IsHoliday cannot read.
    if (std::string t = language.Text("Tips_Message", 58, m.month); !t.empty()) m.month = t;
    if (std::string t = language.Text("Tips_Message", 59, m.day); !t.empty()) m.day = t;
  }
  return m;
}

std::vector<std::string> OpenPeriodFiles(std::string_view recordDir) {
  return {platform::joinPath(recordDir, kAutoGetFile), platform::joinPath(recordDir, kThisMonFile)};
}

PriceWalkTotals PriceRecordFiles(const PriceWalkInput& input, TAccountList& accounts,
                                 const std::function<void(const PricedRecord&)>& visit) {
  PriceWalkTotals totals;
  zeroRunningTotals(accounts);

  // Each account key's tariff is loaded once per walk: telephone calls (keyed
  // by the dialed number) between connections would otherwise reload the
  // connection's tariff after every call. `tariff` is the last key's.
  std::map<std::string, TAccountTariff> tariffs;
  const TAccountTariff* tariff = nullptr;  // none loaded yet
  bool packageExhausted = false;           // one flag for the whole walk
  const int defaultIndex = FindAccountIndex(input.defaultAccount, input.accountNames);

  for (std::size_t f = 0; f < input.files.size() && !totals.terminated; ++f) {
    FeeFileReader reader(input.files[f]);
    if (!reader.isOpen()) continue;
    PricedRecord p;
    p.file = f;
    while (true) {
      if (input.terminate && input.terminate->load(std::memory_order_relaxed)) {
        totals.terminated = true;
        break;
      }
      bool readable = true;
      if (!reader.next(&p.record, &readable)) break;
      p.index = reader.count() - 1;
      p.readable = readable;
      p.skipped = false;
      p.accountIndex = 0;
      p.item = TFeeItem{};
      ++totals.records;

      if (!readable) {
        // Shown as the error record; damaged bytes carry no charge.
        ++totals.unreadable;
        p.item.phoneSeconds = -1;
        ConvertRecord(p.record, p.item);
        if (visit) visit(p);
        continue;
      }
      const TFeeRecord& r = p.record;
      if (r.startDate < 0 || r.dialTime < 0 || r.endDate < 0 || r.hangupTime < 0) {
        p.skipped = true;
        ConvertRecord(r, p.item);
        if (visit) visit(p);
        continue;
      }

      const std::string key = Trim(r.accountName);
      auto [cached, fresh] = tariffs.try_emplace(key);
      if (fresh) LoadAccountTariff(key, cached->second, input.accountNames);
      tariff = &cached->second;
      // Tariffs carry no dated changes: the one loaded stays in force
      // whatever the record's end date.
      int index = FindAccountIndex(key, input.accountNames);
      if (index < 0) index = defaultIndex;
      if (index < 0 || index >= kMaxAccounts) index = 0;
      p.accountIndex = index;

      ConvertRecord(r, p.item);
      PriceRecord(r, index, p.item, /*restore=*/false, *tariff, input.specials, input.holidays, packageExhausted,
                  accounts);
      ++totals.priced;

      accounts.lastEnd[index] = r.endDate + r.hangupTime;
      accounts.monthTotalFee[index] += p.item.totalFee;
      accounts.monthOnlineSeconds[index] += p.item.netSeconds;
      ++accounts.recordCount[index];

      totals.monthFee += p.item.totalFee;
      totals.monthMB += megabytes(r);
      totals.monthSeconds += p.item.netSeconds;
      if (r.startDate == input.today) {
        totals.dayFee += p.item.totalFee;
        totals.dayMB += megabytes(r);
        totals.daySeconds += p.item.netSeconds;
        totals.accountDaySeconds[index] += p.item.netSeconds;
        totals.accountDayFee[index] += p.item.totalFee;
        ++totals.accountDayCount[index];
      }
      if (visit) visit(p);
    }
    if (reader.readError()) totals.failedFiles.push_back(input.files[f]);
  }

  // The fixed monthly telephone amount is billed as a whole, not per record.
  if (tariff && tariff->phoneQuotaOn) {
    totals.monthlyQuota = tariff->phoneQuota;
    totals.monthFee += tariff->phoneQuota;
  }

  if (input.addCarryOver) {
    const int count = accounts.count < 0 ? 0 : (accounts.count > kMaxAccounts ? kMaxAccounts : accounts.count);
    for (int i = 0; i < count; ++i) {
      long long seconds = 0;
      long double amount = 0;
      ReadCarryOver(accounts.accountNames[i], &seconds, &amount);
      accounts.carrySeconds[i] = seconds;
      accounts.carryFee[i] = amount;
      totals.monthSeconds += seconds;
      totals.monthFee += amount;
    }
  }
  return totals;
}

}  // namespace tarrivo::core
