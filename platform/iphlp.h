#pragma once
// IP Helper stand-in: the interface table (GetIfTable) and the IPv4 address
// table (GetIpAddrTable) of this machine.
//
// Sources: /proc/net/dev (counters, in file order), /sys/class/net/<name>
// (index, type, speed, MTU, state, hardware address, alias) and getifaddrs
// (addresses). TARRIVO_PROCNET and TARRIVO_SYSNET replace the two roots,
// and TARRIVO_IPADDRS names a file of "interface address/prefix" lines that
// replaces getifaddrs, so tests run on fixture files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::platform {

using DWORD = std::uint32_t;

inline constexpr DWORD IPHLP_NO_ERROR = 0;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD IPHLP_ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD IPHLP_ERROR_NOT_SUPPORTED = 50;

// Interface types (dwType).
inline constexpr DWORD MIB_IF_TYPE_OTHER = 1;
inline constexpr DWORD MIB_IF_TYPE_ETHERNET = 6;
inline constexpr DWORD MIB_IF_TYPE_PPP = 23;
inline constexpr DWORD MIB_IF_TYPE_LOOPBACK = 24;
inline constexpr DWORD MIB_IF_TYPE_SLIP = 28;

// Administrative and operational status.
inline constexpr DWORD MIB_IF_ADMIN_STATUS_UP = 1;
inline constexpr DWORD MIB_IF_ADMIN_STATUS_DOWN = 2;
inline constexpr DWORD MIB_IF_OPER_STATUS_NON_OPERATIONAL = 0;
inline constexpr DWORD MIB_IF_OPER_STATUS_DISCONNECTED = 2;
inline constexpr DWORD MIB_IF_OPER_STATUS_CONNECTING = 3;
inline constexpr DWORD MIB_IF_OPER_STATUS_OPERATIONAL = 5;

// One interface. Octet and packet counters are 32 bits wide and wrap, as
// the rows hold them.
struct MIB_IFROW {
  static constexpr DWORD kSize = 860;
  std::string wszName;  // the interface name ("eth0", "ppp0")
  DWORD dwIndex = 0;
  DWORD dwType = MIB_IF_TYPE_OTHER;
  DWORD dwMtu = 0;
  DWORD dwSpeed = 0;  // bits per second, 0 when unknown
  std::vector<std::uint8_t> bPhysAddr;
  DWORD dwAdminStatus = MIB_IF_ADMIN_STATUS_DOWN;
  DWORD dwOperStatus = MIB_IF_OPER_STATUS_NON_OPERATIONAL;
  DWORD dwLastChange = 0;
  DWORD dwInOctets = 0;
  DWORD dwInUcastPkts = 0;
  DWORD dwInNUcastPkts = 0;
  DWORD dwInDiscards = 0;
  DWORD dwInErrors = 0;
  DWORD dwInUnknownProtos = 0;
  DWORD dwOutOctets = 0;
  DWORD dwOutUcastPkts = 0;
  DWORD dwOutNUcastPkts = 0;
  DWORD dwOutDiscards = 0;
  DWORD dwOutErrors = 0;
  DWORD dwOutQLen = 0;
  DWORD dwDescrLen = 0;  // length of bDescr including its terminating zero, as on Windows
  std::string bDescr;    // the interface alias when one is set, else its name
};

struct MIB_IFTABLE {
  DWORD dwNumEntries = 0;
  std::vector<MIB_IFROW> table;
};

// One IPv4 address. Addresses and masks keep the first octet in the lowest
// byte (network order read as a little-endian number), as on Windows.
struct MIB_IPADDRROW {
  static constexpr DWORD kSize = 24;
  DWORD dwAddr = 0;
  DWORD dwIndex = 0;
  DWORD dwMask = 0;
  DWORD dwBCastAddr = 1;
  DWORD dwReasmSize = 65535;
  std::uint16_t unused1 = 0;
  std::uint16_t wType = 1;  // primary
};

struct MIB_IPADDRTABLE {
  DWORD dwNumEntries = 0;
  std::vector<MIB_IPADDRROW> table;
};

// Windows calling convention: `*pdwSize` is the byte size of the caller's
// buffer (4 bytes of count plus kSize per row). A null table or a size too
// small answers ERROR_INSUFFICIENT_BUFFER with the size needed. `bOrder`
// sorts by interface index (GetIfTable) or by address (GetIpAddrTable).
DWORD GetIfTable(MIB_IFTABLE* pIfTable, DWORD* pdwSize, bool bOrder);
DWORD GetIpAddrTable(MIB_IPADDRTABLE* pIpAddrTable, DWORD* pdwSize, bool bOrder);

// Direct forms for code that needs no Windows buffer handling.
std::vector<MIB_IFROW> readInterfaceRows();
std::vector<MIB_IPADDRROW> readAddressRows();

// Received and sent bytes of a network interface of this process's network
// namespace, in full 64 bits (/proc/net/dev); false when it has no such
// interface.
bool ReadInterfaceBytes(std::string_view interfaceName, std::uint64_t* received, std::uint64_t* sent);
// The kernel's index of a network interface of this process's namespace;
// 0 when it has none of that name.
unsigned InterfaceIndex(std::string_view interfaceName);

}  // namespace tarrivo::platform
