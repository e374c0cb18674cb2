/*
 * Builds interface and IPv4 address tables in Windows shape from Linux sources. readInterfaceRows
 * takes counters from each /proc/net/dev line and reads per-interface sysfs files for index, type,
 * MTU, speed, hardware address, flags, state and alias. readAddressRows takes addresses from
 * getifaddrs, or from a fixture file named by an environment variable. GetIfTable and
 * GetIpAddrTable read the rows again on every call and pass them to fillTable, which applies the
 * buffer-size convention; no state is kept between calls.
 */
#include "platform/iphlp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fileio.h"
#include "platform/paths.h"

namespace tarrivo::platform {
namespace {

std::string root(const char* env, const char* def) {
  const char* v = std::getenv(env);
  // An unset or empty variable both give the default root.
  return std::string(v && *v ? v : def);
}

bool readText(const std::string& path, std::string* out) {
  if (!readWholeFile(path, out)) return false;
  while (!out->empty() && (out->back() == '\n' || out->back() == '\r' || out->back() == ' ')) out->pop_back();
  return true;
}

// A sysfs number; `def` when missing or not a number (speed of a virtual
// interface reads as an error, for example).
long long sysNumber(const std::string& path, long long def, int base = 10) {
  std::string text;
  if (!readText(path, &text) || text.empty()) return def;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, base);
  // The whole text must parse: "1500x" gives def. With base 16, strtoll also accepts a "0x"
  // prefix, so a flags file holding "0x1003" reads as 0x1003.
  return end && *end == '\0' ? v : def;
}

// Interface names that can be joined to a sysfs path.
bool safeName(const std::string& name) {
  // A "/", "." or ".." in a name would lead outside the sysfs folder of that interface.
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos;
}

// A missing type file gives -1, and -1 or any unlisted type maps to MIB_IF_TYPE_OTHER.
DWORD typeOf(long long arphrd) {
  switch (arphrd) {
    case 1:
      return MIB_IF_TYPE_ETHERNET;  // ARPHRD_ETHER
    case 512:
      return MIB_IF_TYPE_PPP;  // ARPHRD_PPP
    case 772:
      return MIB_IF_TYPE_LOOPBACK;  // ARPHRD_LOOPBACK
    case 256:
      return MIB_IF_TYPE_SLIP;  // ARPHRD_SLIP
    default:
      return MIB_IF_TYPE_OTHER;
  }
}

std::vector<std::uint8_t> hardwareAddress(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::size_t pos = 0;
  // Pairs of hex digits are read at every third character, skipping the separators:
  // "00:1a:2b:3c:4d:5e" gives 6 bytes. At most 8 bytes are taken, and any pair that is not hex,
  // such as "0g", empties the result.
  while (pos + 2 <= text.size() && out.size() < 8) {
    char* end = nullptr;
    const std::string part = text.substr(pos, 2);
    const unsigned long v = std::strtoul(part.c_str(), &end, 16);
    if (!end || *end != '\0') return {};
    out.push_back(static_cast<std::uint8_t>(v));
    pos += 3;
  }
  // An all-zero address (loopback, ppp) is no address.
  if (std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; })) out.clear();
  return out;
}

DWORD interfaceIndex(const std::string& sys, const std::string& name) {
  const long long idx = sysNumber(sys + "/" + name + "/ifindex", -1);
  // The sysfs index is used when it fits a DWORD and is positive; otherwise if_nametoindex
  // answers, giving 0 for an unknown name.
  if (idx > 0 && idx <= 0xFFFFFFFFLL) return static_cast<DWORD>(idx);
  return if_nametoindex(name.c_str());
}

// Addresses keep their first octet in the lowest byte.
DWORD asWindowsAddress(in_addr a) { return a.s_addr; }  // s_addr is in network order

DWORD maskOfPrefix(int prefix) {
  // The mask is built in host order, then converted: prefix 24 gives 0xFFFFFF00 before htonl.
  // Prefixes at or below 0 give 0, and prefixes of 32 or more give all ones, so the shift count
  // stays within 1 to 31.
  const std::uint32_t host = prefix <= 0 ? 0 : (prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1));
  return htonl(host);
}

}  // namespace

std::vector<MIB_IFROW> readInterfaceRows() {
  std::vector<MIB_IFROW> rows;
  const std::string proc = root("TARRIVO_PROCNET", "/proc/net");
  const std::string sys = root("TARRIVO_SYSNET", "/sys/class/net");
  std::ifstream in(proc + "/dev");
  // Without /proc/net/dev, the table is empty.
  if (!in) return rows;
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;  // the two header lines
    std::string name = line.substr(0, colon);
    // Names in /proc/net/dev are padded on the left with blanks.
    name.erase(0, name.find_first_not_of(' '));
    if (!safeName(name)) continue;
    std::istringstream fields(line.substr(colon + 1));
    unsigned long long v[16] = {};
    int n = 0;
    while (n < 16 && fields >> v[n]) ++n;
    if (n < 16) continue;  // a damaged line

    MIB_IFROW row;
    row.wszName = name;
    row.dwIndex = interfaceIndex(sys, name);
    const std::string dir = joinPath(sys, name);
    row.dwType = typeOf(sysNumber(dir + "/type", -1));
    row.dwMtu = static_cast<DWORD>(std::max(0LL, sysNumber(dir + "/mtu", 0)));
    const long long mbps = sysNumber(dir + "/speed", 0);
    // Speed is in Mb/s: 100 gives 100000000 bits per second, and 10000 exceeds 32 bits, so it is
    // capped at 0xFFFFFFFF. A read error or a negative value gives 0.
    row.dwSpeed = mbps > 0 ? static_cast<DWORD>(std::min<long long>(mbps * 1000000LL, 0xFFFFFFFFLL)) : 0;
    std::string text;
    if (readText(dir + "/address", &text)) row.bPhysAddr = hardwareAddress(text);
    const long long flags = sysNumber(dir + "/flags", 0, 16);
    row.dwAdminStatus = (flags & 0x1) ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN;  // IFF_UP
    std::string oper;
    readText(dir + "/operstate", &oper);
    // A missing operstate file leaves oper empty, which falls through to NON_OPERATIONAL.
    // "unknown" counts as operational only while the interface is administratively up.
    if (oper == "up" || (oper == "unknown" && (flags & 0x1)))
      row.dwOperStatus = MIB_IF_OPER_STATUS_OPERATIONAL;
    else if (oper == "dormant")
      row.dwOperStatus = MIB_IF_OPER_STATUS_CONNECTING;
    else if (oper == "down" || oper == "lowerlayerdown")
      row.dwOperStatus = MIB_IF_OPER_STATUS_DISCONNECTED;
    else
      row.dwOperStatus = MIB_IF_OPER_STATUS_NON_OPERATIONAL;

    // rx: bytes packets errs drop fifo frame compressed multicast;
    // tx: bytes packets errs drop fifo colls carrier compressed.
    auto d = [](unsigned long long x) { return static_cast<DWORD>(x); };  // 32-bit counters wrap
    row.dwInOctets = d(v[0]);
    // Unicast is received packets minus multicast: 100 packets with 30 multicast give 70 and 30.
    // Should multicast exceed packets, the packet count is used unchanged.
    row.dwInUcastPkts = d(v[1] >= v[7] ? v[1] - v[7] : v[1]);
    row.dwInNUcastPkts = d(v[7]);
    row.dwInErrors = d(v[2]);
    row.dwInDiscards = d(v[3]);
    // Index 8 is the first sent counter, after the 8 received ones. Sent non-unicast packets stay
    // 0.
    row.dwOutOctets = d(v[8]);
    row.dwOutUcastPkts = d(v[9]);
    row.dwOutErrors = d(v[10]);
    row.dwOutDiscards = d(v[11]);

    std::string alias;
    readText(dir + "/ifalias", &alias);
    row.bDescr = alias.empty() ? name : alias;
    row.dwDescrLen = static_cast<DWORD>(row.bDescr.size() + 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<MIB_IPADDRROW> readAddressRows() {
  std::vector<MIB_IPADDRROW> rows;
  const std::string sys = root("TARRIVO_SYSNET", "/sys/class/net");
  // The file holds pairs of blank-separated tokens. A missing prefix means /32, and an unparsable
  // one becomes 0 through atoi, so its mask is 0. A bad name or address skips the pair, and an
  // interface with no index is dropped.
  if (const char* file = std::getenv("TARRIVO_IPADDRS"); file && *file) {
    std::ifstream in(file);
    std::string name, cidr;
    while (in >> name >> cidr) {
      const auto slash = cidr.find('/');
      const std::string addr = cidr.substr(0, slash);
      const int prefix = slash == std::string::npos ? 32 : std::atoi(cidr.c_str() + slash + 1);
      in_addr a{};
      if (!safeName(name) || inet_pton(AF_INET, addr.c_str(), &a) != 1) continue;
      MIB_IPADDRROW row;
      row.dwAddr = asWindowsAddress(a);
      row.dwMask = maskOfPrefix(prefix);
      row.dwIndex = interfaceIndex(sys, name);
      if (row.dwIndex != 0) rows.push_back(row);
    }
    return rows;
  }
  // Only IPv4 entries are taken, so an interface with several IPv4 addresses gives several rows.
  // The mask stays 0 when none is reported.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return rows;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name) continue;
    MIB_IPADDRROW row;
    row.dwAddr = asWindowsAddress(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
    if (i->ifa_netmask) row.dwMask = asWindowsAddress(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr);
    row.dwIndex = if_nametoindex(i->ifa_name);
    if (row.dwIndex != 0) rows.push_back(row);
  }
  freeifaddrs(list);
  return rows;
}

namespace {

// Hands out `rows` as Windows does: the size needed when the buffer is missing
// or too small, else the rows, sorted by `less` when `order` asks for it.
template <typename Table, typename Row, typename Less>
DWORD fillTable(Table* table, DWORD* size, std::vector<Row> rows, bool order, Less less) {
  // Three interfaces need 4 + 3 × 860 = 2584 bytes. The rows are read again on each call, so an
  // interface added between the size query and the fill call yields ERROR_INSUFFICIENT_BUFFER
  // again, with the new size.
  const DWORD needed = 4 + static_cast<DWORD>(rows.size()) * Row::kSize;
  if (!table || *size < needed) {
    *size = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // The stable sort keeps rows with equal keys in the order they were read.
  if (order) std::stable_sort(rows.begin(), rows.end(), less);
  table->dwNumEntries = static_cast<DWORD>(rows.size());
  // The table takes the rows; on success *size is left as the caller passed it.
  table->table = std::move(rows);
  return IPHLP_NO_ERROR;
}

}  // namespace

DWORD GetIfTable(MIB_IFTABLE* pIfTable, DWORD* pdwSize, bool bOrder) {
  // A null size is refused before any source is read.
  if (!pdwSize) return IPHLP_ERROR_INVALID_PARAMETER;
  return fillTable(pIfTable, pdwSize, readInterfaceRows(), bOrder,
                   [](const MIB_IFROW& a, const MIB_IFROW& b) { return a.dwIndex < b.dwIndex; });
}

DWORD GetIpAddrTable(MIB_IPADDRTABLE* pIpAddrTable, DWORD* pdwSize, bool bOrder) {
  if (!pdwSize) return IPHLP_ERROR_INVALID_PARAMETER;
  return fillTable(pIpAddrTable, pdwSize, readAddressRows(), bOrder,
                   [](const MIB_IPADDRROW& a, const MIB_IPADDRROW& b) { return ntohl(a.dwAddr) < ntohl(b.dwAddr); });
}

bool ReadInterfaceBytes(std::string_view name, std::uint64_t* received, std::uint64_t* sent) {
  // This always reads /proc/net/dev itself, not the TARRIVO_PROCNET root.
  std::ifstream in("/proc/net/dev");
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto first = line.find_first_not_of(' ');
    // The length check makes the match whole: "eth0" does not match the line of "eth01".
    if (line.compare(first, colon - first, name) != 0 || colon - first != name.size()) continue;
    std::istringstream fields(line.substr(colon + 1));
    std::uint64_t v[9] = {};
    // Only the first 9 counters are read, received bytes at index 0 and sent bytes at index 8;
    // fewer numbers make the stream fail, and the call returns false.
    for (auto& x : v) fields >> x;
    if (!fields) return false;
    *received = v[0];
    *sent = v[8];
    return true;
  }
  return false;
}

// The copy gives if_nametoindex a zero-terminated name.
unsigned InterfaceIndex(std::string_view name) { return if_nametoindex(std::string(name).c_str()); }

}  // namespace tarrivo::platform
