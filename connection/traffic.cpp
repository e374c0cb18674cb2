#include "connection/traffic.h"

#include <algorithm>
#include <cstdio>

#include "connection/ras.h"
#include "core/settings/settings.h"
#include "core/text/pub.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/textutil.h"

namespace tarrivo::connection {

using platform::DWORD;

namespace {

// A 4-byte statistic of HKEY_DYN_DATA; absent or shorter values read 0.
std::int32_t dynStat(platform::HKEY key, const core::settings::IntegerSetting& stat, std::string_view device = {}) {
  std::vector<std::uint8_t> data;
  platform::DWORD type = 0;
  const std::string name = core::settings::ValueName(stat, {device});
  if (platform::RegQueryValueExA(key, name, &type, &data) != platform::ERROR_SUCCESS || data.size() < 4) return 0;
  const std::uint32_t v = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                          (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return static_cast<std::int32_t>(v);
}

void readDynData(TrafficSample& sample, std::string_view device, const platform::OSVERSIONINFOA& v) {
  namespace stats = core::settings::perfstats;
  const core::RegKey statKey = core::settings::OpenKey(stats::key);
  if (!statKey.isOpen()) return;  // no statistics: the sample stays as it was
  const platform::HKEY key = statKey.handle();
  sample.source = TrafficSource::kDynData;
  if (v.dwMajorVersion == 4 && v.dwMinorVersion == 0) {
    // Windows 95
    sample.totalSent = sample.sent = dynStat(key, stats::SendRate, device);
    sample.totalReceived = sample.received = dynStat(key, stats::ReceiveRate, device);
    sample.lineSpeed = dynStat(key, stats::cpgCommit);
    sample.bufferErrors = dynStat(key, stats::Buffer95);
    sample.runts = dynStat(key, stats::Runts95);
  } else {
    // Windows 98 and ME
    sample.totalSent = dynStat(key, stats::TotalBytesXmit);
    sample.totalReceived = dynStat(key, stats::TotalBytesRecvd);
    sample.received = dynStat(key, stats::BytesRecvd);
    sample.sent = dynStat(key, stats::BytesXmit);
    sample.lineSpeed = dynStat(key, stats::ConnectSpeed);
    sample.bufferErrors = dynStat(key, stats::Buffer);
    sample.runts = dynStat(key, stats::Runts);
  }
}

// The description as the row holds it: dwDescrLen counts the terminating zero.
std::string description(const platform::MIB_IFROW& row) {
  const std::size_t len = row.dwDescrLen > 0 ? row.dwDescrLen - 1 : 0;
  return row.bDescr.substr(0, len);
}

// Plain 32-bit arithmetic, wrapping as the counters do.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The rows of an IP Helper table, read the Windows way: ask for the size,
// then fetch. Empty when either call fails.
template <typename Table>
decltype(Table::table) tableRows(DWORD (*get)(Table*, DWORD*, bool), bool order) {
  DWORD size = 0;
  if (get(nullptr, &size, order) != platform::ERROR_INSUFFICIENT_BUFFER) return {};
  Table table;
  if (get(&table, &size, order) != platform::IPHLP_NO_ERROR) return {};
  table.table.resize(std::min<std::size_t>(table.dwNumEntries, table.table.size()));
  return std::move(table.table);
}

}  // namespace

std::vector<platform::MIB_IFROW> GetInterfaceRows() { return tableRows(&platform::GetIfTable, false); }

std::vector<platform::MIB_IPADDRROW> GetAddressRows() { return tableRows(&platform::GetIpAddrTable, true); }

std::string AddressText(DWORD address) {
  std::string text;
  char part[8];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%3u.", static_cast<unsigned>((address >> (8 * i)) & 0xFF));
    text += part;
  }
  text.pop_back();
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string InterfaceIPText(DWORD ifIndex, const std::vector<platform::MIB_IPADDRROW>& rows) {
  for (const auto& r : rows)
    if (r.dwIndex == ifIndex) return AddressText(r.dwAddr);
  return "!not_found!";
}

std::string InterfaceIPText(DWORD ifIndex) { return InterfaceIPText(ifIndex, GetAddressRows()); }

void SelectTrafficInterface(const std::vector<platform::MIB_IFROW>& rows, bool pppoe, std::string_view localIP,
                            InterfaceCounters& counters) {
  counters.statArr.assign(rows.size(), TStatEntry{});
  const std::string ip = core::Trim(localIP);
  const auto addresses = pppoe ? std::vector<platform::MIB_IPADDRROW>() : GetAddressRows();
  int selected = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TStatEntry& e = counters.statArr[i];
    e.lastIn = wrap(rows[i].dwInOctets);
    e.lastOut = wrap(rows[i].dwOutOctets);
    if (selected >= 0) continue;
    const std::string descr = platform::lowered(description(rows[i]));
    if (pppoe) {
      if (descr.find("nts") != std::string::npos && descr.find("pppoe") != std::string::npos)
        selected = static_cast<int>(i);
    } else if (!ip.empty() && InterfaceIPText(rows[i].dwIndex, addresses).find(ip) != std::string::npos) {
      // An empty local address matches nothing.
      selected = static_cast<int>(i);
    }
  }
  if (selected >= 0) counters.selectedIndex = selected;
}

void SampleInterface(const std::vector<platform::MIB_IFROW>& rows, InterfaceCounters& counters, TrafficSample& sample,
                     std::string* ipText) {
  const int i = counters.selectedIndex;
  if (i < 0 || static_cast<std::size_t>(i) >= rows.size() || static_cast<std::size_t>(i) >= counters.statArr.size())
    return;
  const platform::MIB_IFROW& row = rows[static_cast<std::size_t>(i)];
  TStatEntry& e = counters.statArr[static_cast<std::size_t>(i)];
  counters.ipText = InterfaceIPText(row.dwIndex);
  if (ipText) *ipText = counters.ipText;

  const std::int32_t inDiff = wrap(row.dwInOctets - static_cast<std::uint32_t>(e.lastIn));
  e.lastInDiff = inDiff;
  e.inTotal = wrap(static_cast<std::uint32_t>(e.inTotal) + static_cast<std::uint32_t>(inDiff));
  if (inDiff != 0) ++e.inChanges;
  e.lastIn = wrap(row.dwInOctets);
  if (inDiff > e.maxInDiff) e.maxInDiff = inDiff;

  const std::int32_t outDiff = wrap(row.dwOutOctets - static_cast<std::uint32_t>(e.lastOut));
  e.lastOutDiff = outDiff;
  e.outTotal = wrap(static_cast<std::uint32_t>(e.outTotal) + static_cast<std::uint32_t>(outDiff));
  if (outDiff != 0) ++e.outChanges;
  e.lastOut = wrap(row.dwOutOctets);
  if (outDiff > e.maxOutDiff) e.maxOutDiff = outDiff;

  sample.totalReceived = sample.received = e.inTotal;
  sample.totalSent = sample.sent = e.outTotal;
  sample.source = TrafficSource::kInterfaceTable;
  sample.lineSpeed = 100;
  sample.bufferErrors = 0;
  sample.runts = 0;
  sample.duration = 0;
}

void ReadInterfaceCounters(TrafficSample& sample, bool select, bool pppoe, InterfaceCounters& counters) {
  const auto rows = GetInterfaceRows();
  if (select)
    SelectTrafficInterface(rows, pppoe, core::GetLocalIPText(), counters);
  else
    SampleInterface(rows, counters, sample, nullptr);
}

void ReadTrafficCounters(TrafficSample& sample, std::string_view rasDeviceName, platform::HRASCONN ownConnection,
                         InterfaceCounters& counters) {
  sample.source = TrafficSource::kNone;
  platform::OSVERSIONINFOA v;
  platform::GetVersionExA(&v);
  if (v.dwPlatformId == platform::VER_PLATFORM_WIN32_WINDOWS) {
    readDynData(sample, rasDeviceName, v);
    return;
  }
  DWORD duration = 0, received = 0, sent = 0;
  const DWORD bps = GetRasStatistics(ownConnection, &duration, &received, &sent);
  if (v.dwMajorVersion >= 5 && v.dwMinorVersion >= 1 && received == 0 && sent == 0) {
    ReadInterfaceCounters(sample, false, false, counters);
  } else {
    sample.received = sample.totalReceived = wrap(received);
    sample.sent = sample.totalSent = wrap(sent);
    sample.source = TrafficSource::kRasStatistics;
  }
  sample.lineSpeed = wrap(bps);
  sample.bufferErrors = 0;
  sample.runts = 0;
  sample.duration = wrap(duration);
}

void ReadConnectionCounters(TrafficSample& sample, std::string_view rasDeviceName, platform::HRASCONN handle,
                            InterfaceCounters& counters) {
  platform::OSVERSIONINFOA v;
  platform::GetVersionExA(&v);
  const platform::PFN_RasGetConnectionStatistics statistics =
      v.dwPlatformId == platform::VER_PLATFORM_WIN32_NT && handle != 0 ? platform::RasLookupConnectionStatistics()
                                                                       : nullptr;
  platform::RAS_STATS stats;
  if (!statistics || statistics(handle, &stats) != platform::RAS_SUCCESS) {
    ReadTrafficCounters(sample, rasDeviceName, handle, counters);
    return;
  }
  sample.received = sample.totalReceived = wrap(stats.dwBytesRcved);
  sample.sent = sample.totalSent = wrap(stats.dwBytesXmited);
  sample.lineSpeed = wrap(stats.dwBps);
  sample.bufferErrors = 0;
  sample.runts = 0;
  sample.duration = wrap(stats.dwConnectDuration);
  sample.source = TrafficSource::kRasStatistics;
}

}  // namespace tarrivo::connection
