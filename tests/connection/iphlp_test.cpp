// Interface and address tables of the IP Helper stand-in.
#include "platform/iphlp.h"

#include <arpa/inet.h>

#include "fixtures/testenv.h"
#include "netfixture.h"

namespace tarrivo {
namespace {

using namespace platform;

class IpHelperTest : public testing::TarrivoTest {};

// The rows keep the file order lo, eth0, ppp0 rather than index order; lo and ppp0 show that the
// sysfs type numbers 772 and 512 come back as loopback and PPP rows.
TEST_F(IpHelperTest, InterfaceRowsFromTheKernelFiles) {
  testing::NetFixture net(env);
  net.set(
      {{.name = "lo", .index = 1, .rxBytes = 500, .txBytes = 500, .address = "127.0.0.1/8", .type = 772},
       {.name = "eth0", .index = 3, .rxBytes = (1ULL << 32) + 7, .txBytes = 99, .address = "192.168.1.20/24"},
       {.name = "ppp0", .index = 2, .rxBytes = 1, .txBytes = 2, .alias = "NTS EnterNet PPPoE Adapter", .type = 512}});
  const auto rows = readInterfaceRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].wszName, "lo");
  EXPECT_EQ(rows[0].dwType, MIB_IF_TYPE_LOOPBACK);
  EXPECT_EQ(rows[1].dwIndex, 3u);
  EXPECT_EQ(rows[1].dwInOctets, 7u);  // 32-bit, as the rows hold them
  EXPECT_EQ(rows[1].dwOutOctets, 99u);
  EXPECT_EQ(rows[1].dwType, MIB_IF_TYPE_ETHERNET);
  // The fixture's speed file says 100; the row holds it multiplied by one million, 100000000.
  EXPECT_EQ(rows[1].dwSpeed, 100000000u);
  EXPECT_EQ(rows[1].dwMtu, 1500u);
  EXPECT_EQ(rows[1].dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
  EXPECT_EQ(rows[1].dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
  // The fixture writes the same hardware address for every interface, so each row carries these
  // six bytes.
  EXPECT_EQ(rows[1].bPhysAddr, (std::vector<std::uint8_t>{0x00, 0x16, 0x3e, 0x01, 0x02, 0x03}));
  EXPECT_EQ(rows[1].dwInUcastPkts, 7u);  // 10 packets, 3 of them multicast
  EXPECT_EQ(rows[1].dwInNUcastPkts, 3u);
  // With no alias set, the description falls back to the interface name.
  EXPECT_EQ(rows[1].bDescr, "eth0");
  // The length counts the terminating zero: "eth0" has 4 characters, so dwDescrLen is 5.
  EXPECT_EQ(rows[1].dwDescrLen, 5u);
  // With an alias set, the alias replaces the name as the description.
  EXPECT_EQ(rows[2].bDescr, "NTS EnterNet PPPoE Adapter");
  EXPECT_EQ(rows[2].dwType, MIB_IF_TYPE_PPP);
}

// A null table with size 0 is answered with ERROR_INSUFFICIENT_BUFFER and the needed size: a
// 4-byte count plus one fixed-size row per interface.
TEST_F(IpHelperTest, WindowsBufferConventionAndOrder) {
  testing::NetFixture net(env);
  net.set({{.name = "b", .index = 9, .address = "10.0.0.9/8"}, {.name = "a", .index = 4, .address = "9.1.1.1/32"}});
  DWORD size = 0;
  EXPECT_EQ(GetIfTable(nullptr, &size, false), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4 + 2 * MIB_IFROW::kSize);
  MIB_IFTABLE table;
  // One byte short of the reported size is still refused.
  DWORD small = size - 1;
  EXPECT_EQ(GetIfTable(&table, &small, false), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetIfTable(&table, &size, false), 0u);
  ASSERT_EQ(table.dwNumEntries, 2u);
  EXPECT_EQ(table.table[0].wszName, "b");  // file order
  // The third argument asks for sorting, so index 4 ("a") now comes before index 9.
  EXPECT_EQ(GetIfTable(&table, &size, true), 0u);
  EXPECT_EQ(table.table[0].wszName, "a");  // by index

  size = 0;
  MIB_IPADDRTABLE addrs;
  EXPECT_EQ(GetIpAddrTable(nullptr, &size, true), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4 + 2 * MIB_IPADDRROW::kSize);
  EXPECT_EQ(GetIpAddrTable(&addrs, &size, true), 0u);
  ASSERT_EQ(addrs.dwNumEntries, 2u);
  // Sorted by address; the first octet sits in the lowest byte.
  EXPECT_EQ(addrs.table[0].dwAddr, 0x0101'0109u);
  EXPECT_EQ(addrs.table[0].dwIndex, 4u);
  // A /32 prefix gives all ones; the /8 mask below, 0x000000FF, uses the same byte layout as the
  // address.
  EXPECT_EQ(addrs.table[0].dwMask, 0xFFFF'FFFFu);
  EXPECT_EQ(addrs.table[1].dwAddr, 0x0900'000Au);
  EXPECT_EQ(addrs.table[1].dwMask, 0x0000'00FFu);
}

// Only "ok" has a name without a path part and sixteen numeric fields. The other dev lines are too
// short, carry "../", or hold letters. The address lines fail through a bad address, an interface
// with no row, or a name with a path part.
TEST_F(IpHelperTest, DamagedFilesGiveFewerRowsNeverACrash) {
  testing::NetFixture net(env);
  env.writeFile("net/proc/dev",
                "header\nheader\n  short: 1 2 3\n../x: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                "  ok: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n  nan: a b c d e f g h i j k l m n o p\n");
  env.writeFile("net/addrs", "ok 1.2.3.4/24\nok not-an-address\nmissing 5.6.7.8/24\n../up 1.1.1.1\n");
  env.writeFile("net/sys/ok/ifindex", "7\n");
  const auto rows = readInterfaceRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].wszName, "ok");
  EXPECT_EQ(rows[0].dwIndex, 7u);
  EXPECT_EQ(rows[0].dwSpeed, 0u);  // no speed file
  const auto addrs = readAddressRows();
  ASSERT_EQ(addrs.size(), 1u);
  EXPECT_EQ(addrs[0].dwIndex, 7u);

  ::setenv("TARRIVO_PROCNET", env.path("nowhere").c_str(), 1);
  // TARRIVO_PROCNET now points at a directory that does not exist. The table reports only its
  // 4-byte count and no rows, and no other error comes back.
  DWORD size = 0;
  EXPECT_EQ(GetIfTable(nullptr, &size, false), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4u);
  EXPECT_TRUE(readInterfaceRows().empty());
}

// No NetFixture is built here, so the variables are unset and the real kernel files are read;
// inet_addr yields the same byte order as dwAddr.
TEST_F(IpHelperTest, TheRealMachineHasItsLoopback) {
  bool loopback = false;
  for (const auto& row : readAddressRows()) loopback = loopback || row.dwAddr == inet_addr("127.0.0.1");
  EXPECT_TRUE(loopback);
  EXPECT_FALSE(readInterfaceRows().empty());
}

}  // namespace
}  // namespace tarrivo
