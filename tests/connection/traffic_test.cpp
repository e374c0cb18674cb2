// Traffic counters and line speed from each kind of source.
#include "connection/traffic.h"

#include <string>

#include "fixtures/testenv.h"
#include "netfixture.h"
#include "platform/ras_fake.h"
#include "platform/registry.h"

namespace tarrivo {
namespace {

using namespace platform;
using namespace connection;

// Each test gets its own fake RAS layer, so the connections, statistics and forced call failures
// set up in one test never reach another.
class TrafficTest : public testing::TarrivoTest {
 protected:
  FakeRas ras;
};

// The address number keeps the first octet in its lowest byte, so 0x0100A8C0 prints as
// 192.168.0.1. A lookup in an empty row table gives the marker text "!not_found!" instead of an
// address.
TEST_F(TrafficTest, AddressTextDropsBlanksAndKeepsOctetOrder) {
  EXPECT_EQ(AddressText(0x0100A8C0u), "192.168.0.1");
  EXPECT_EQ(AddressText(0), "0.0.0.0");
  EXPECT_EQ(AddressText(0xFFFFFFFFu), "255.255.255.255");
  EXPECT_EQ(InterfaceIPText(5, {}), "!not_found!");
}

// With TARRIVO_WINVER at the XP version and the PPPoE flag set, the row whose alias names the
// PPPoE adapter is the one sampled.
TEST_F(TrafficTest, PppoeOnXpCountsTheSelectedInterfaceWithoutLineSpeed) {
  ::setenv("TARRIVO_WINVER", "5.1.2", 1);
  testing::NetFixture net(env);
  net.set({{.name = "lo", .index = 1, .rxBytes = 100, .txBytes = 100, .address = "127.0.0.1/8"},
           {.name = "eth0", .index = 2, .rxBytes = 5000, .txBytes = 4000, .address = "192.168.1.2/24"},
           {.name = "ppp0",
            .index = 3,
            .rxBytes = 1000,
            .txBytes = 200,
            .alias = "NTS EnterNet PPPoE Adapter",
            .address = "61.1.2.3/32"}});
  InterfaceCounters counters;
  TrafficSample sample;
  ReadInterfaceCounters(sample, true, true, counters);
  // selectedIndex is the chosen row's position in the table and in statArr (2), not its interface
  // index (3).
  ASSERT_EQ(counters.selectedIndex, 2);
  ASSERT_EQ(counters.statArr.size(), 3u);
  // The first read only stores each row's counters as a baseline; 1000 is ppp0's received count at
  // that moment.
  EXPECT_EQ(counters.statArr[2].lastIn, 1000);

  net.at("ppp0").rxBytes = 4000;
  net.at("ppp0").txBytes = 700;
  // eth0 jumps as well, but only the selected row feeds the sample.
  net.at("eth0").rxBytes = 9999999;
  net.write();
  ReadTrafficCounters(sample, "", 0, counters);  // no RAS connection of our own
  // Received and totalReceived are both 4000 - 1000 = 3000, and sent is 700 - 200 = 500. With no
  // RAS handle, neither line speed nor duration is filled, so both stay 0.
  EXPECT_EQ(sample.received, 3000);
  EXPECT_EQ(sample.totalReceived, 3000);
  EXPECT_EQ(sample.sent, 500);
  EXPECT_EQ(sample.totalSent, 500);
  EXPECT_EQ(sample.lineSpeed, 0);
  EXPECT_EQ(sample.duration, 0);
  // ipText is the selected row's address without its "/32" prefix length.
  EXPECT_EQ(counters.ipText, "61.1.2.3");

  net.at("ppp0").rxBytes = 4500;
  net.write();
  ReadTrafficCounters(sample, "", 0, counters);
  // Received is still measured from the first baseline, 4500 - 1000 = 3500, not the 500 of this
  // step.
  EXPECT_EQ(sample.received, 3500);
  const TStatEntry& e = counters.statArr[2];
  // inChanges counts the reads in which rx rose (two). tx did not move this time, so outChanges
  // stays 1 and lastOutDiff is 0. lastInDiff is this step's 500, and maxInDiff keeps the earlier
  // 3000.
  EXPECT_EQ(e.inChanges, 2);
  EXPECT_EQ(e.outChanges, 1);
  EXPECT_EQ(e.lastInDiff, 500);
  EXPECT_EQ(e.maxInDiff, 3000);
  EXPECT_EQ(e.lastOutDiff, 0);
}

TEST_F(TrafficTest, UnchangedCountersLeaveTheChangeCountsAlone) {
  testing::NetFixture net(env);
  net.set({{.name = "eth0", .index = 2, .rxBytes = 10, .txBytes = 20, .address = "192.168.1.2/24"}});
  InterfaceCounters counters;
  SelectTrafficInterface(GetInterfaceRows(), false, "192.168.1.2", counters);
  ASSERT_EQ(counters.selectedIndex, 0);
  TrafficSample sample;
  std::string ip;
  // Three reads with nothing moving fill the address out-parameter each time. No change is counted
  // and received stays 0, yet the row still yields a line speed.
  for (int i = 0; i < 3; ++i) SampleInterface(GetInterfaceRows(), counters, sample, &ip);
  EXPECT_EQ(ip, "192.168.1.2");
  EXPECT_EQ(counters.statArr[0].inChanges, 0);
  EXPECT_EQ(counters.statArr[0].outChanges, 0);
  EXPECT_EQ(sample.received, 0);
  EXPECT_EQ(sample.lineSpeed, 100);
}

TEST_F(TrafficTest, SelectionByLocalAddressAndNoMatchKeepsThePrevious) {
  testing::NetFixture net(env);
  net.set({{.name = "lo", .index = 1, .address = "127.0.0.1/8"},
           {.name = "eth0", .index = 2, .address = "192.168.1.2/24"},
           {.name = "eth1", .index = 4, .address = "10.0.0.5/8"}});
  InterfaceCounters counters;
  SelectTrafficInterface(GetInterfaceRows(), false, " 10.0.0.5 ", counters);
  EXPECT_EQ(counters.selectedIndex, 2);
  // An address that no row holds leaves the earlier selection in place.
  SelectTrafficInterface(GetInterfaceRows(), false, "172.16.0.1", counters);
  EXPECT_EQ(counters.selectedIndex, 2);
  SelectTrafficInterface(GetInterfaceRows(), false, "", counters);  // an empty address matches nothing
  EXPECT_EQ(counters.selectedIndex, 2);
  SelectTrafficInterface(GetInterfaceRows(), true, "", counters);  // no PPPoE adapter
  EXPECT_EQ(counters.selectedIndex, 2);
  // "Contains": the first row whose address text holds the local address.
  SelectTrafficInterface(GetInterfaceRows(), false, "192.168.1", counters);
  EXPECT_EQ(counters.selectedIndex, 1);
}

TEST_F(TrafficTest, NoInterfaceTableLeavesSelectionAndTotals) {
  testing::NetFixture net(env);
  net.set({{.name = "eth0", .index = 2, .rxBytes = 10, .address = "192.168.1.2/24"}});
  InterfaceCounters counters;
  SelectTrafficInterface(GetInterfaceRows(), false, "192.168.1.2", counters);
  net.at("eth0").rxBytes = 110;
  net.write();
  TrafficSample sample;
  SampleInterface(GetInterfaceRows(), counters, sample, nullptr);
  EXPECT_EQ(sample.received, 100);
  ::setenv("TARRIVO_PROCNET", env.path("gone").c_str(), 1);
  // TARRIVO_PROCNET now points at a path that does not exist, so the interface table cannot be
  // read. ReadInterfaceCounters then touches neither the sample (received stays 42) nor the stored
  // total (inTotal stays 110 - 10 = 100).
  sample.received = 42;
  ReadInterfaceCounters(sample, false, false, counters);
  EXPECT_EQ(sample.received, 42);
  EXPECT_EQ(counters.statArr[0].inTotal, 100);
}

TEST_F(TrafficTest, ThirtyTwoBitCounterWrapGivesThePlainDifference) {
  testing::NetFixture net(env);
  net.set({{.name = "eth0", .index = 2, .rxBytes = 0xFFFFFF00u, .address = "192.168.1.2/24"}});
  InterfaceCounters counters;
  SelectTrafficInterface(GetInterfaceRows(), false, "192.168.1.2", counters);
  net.at("eth0").rxBytes = (1ULL << 32) + 0x100;  // wrapped past zero
  net.write();
  TrafficSample sample;
  SampleInterface(GetInterfaceRows(), counters, sample, nullptr);
  // From 0xFFFFFF00 to 2^32 + 0x100 is 0x100 up to the 32-bit boundary plus 0x100 beyond it, 0x200
  // in all.
  EXPECT_EQ(sample.received, 0x200);
}

TEST_F(TrafficTest, RasStatisticsOnTheNtFamily) {
  testing::NetFixture net(env);
  net.set({{.name = "eth0", .index = 2, .rxBytes = 10, .address = "192.168.1.2/24"}});
  // The fake connection is given a line speed of 48000 and a connect duration of 5000, while eth0
  // moves by 1000.
  const HRASCONN h = ras.addConnection("ISP");
  RAS_STATS st;
  st.dwBps = 48000;
  st.dwConnectDuration = 5000;
  ras.setStatistics(h, st);
  InterfaceCounters counters;
  SelectTrafficInterface(GetInterfaceRows(), false, "192.168.1.2", counters);
  net.at("eth0").rxBytes = 1010;
  net.write();

  // Windows 2000: the RAS statistics count even when they are 0.
  ::setenv("TARRIVO_WINVER", "5.0.2", 1);
  TrafficSample sample;
  // Both error counts start at 9 so the test can see the RAS path clear them.
  sample.bufferErrors = sample.runts = 9;
  ReadTrafficCounters(sample, "modem", h, counters);
  // The zero RAS byte counts are taken as they are, so the 1000 bytes that eth0 moved do not show.
  EXPECT_EQ(sample.received, 0);
  EXPECT_EQ(sample.lineSpeed, 48000);
  EXPECT_EQ(sample.duration, 5000);
  EXPECT_EQ(sample.bufferErrors, 0);
  EXPECT_EQ(sample.runts, 0);

  // XP with RAS counts: they are used as they are.
  ::setenv("TARRIVO_WINVER", "5.1.2", 1);
  // addTraffic gives the connection 700 bytes received and 300 sent. On XP these nonzero counts
  // replace the interface's.
  ras.addTraffic(h, 700, 300);
  ReadTrafficCounters(sample, "modem", h, counters);
  EXPECT_EQ(sample.received, 700);
  EXPECT_EQ(sample.totalReceived, 700);
  EXPECT_EQ(sample.sent, 300);
  EXPECT_EQ(sample.lineSpeed, 48000);

  // XP with both RAS counts 0: the interface counts, the RAS speed.
  RAS_STATS idle;
  idle.dwBps = 48000;
  ras.setStatistics(h, idle);
  ReadTrafficCounters(sample, "modem", h, counters);
  // Only when both RAS byte counts are 0 does XP use the interface: 1010 - 10 = 1000 received. The
  // line speed still comes from RAS.
  EXPECT_EQ(sample.received, 1000);
  EXPECT_EQ(sample.lineSpeed, 48000);

  // NT 4 has no statistics call at all.
  ::setenv("TARRIVO_WINVER", "4.0.2", 1);
  ras.setStatistics(h, st);
  ReadTrafficCounters(sample, "modem", h, counters);
  // The fake holds full statistics here, yet both the speed and the counts read 0.
  EXPECT_EQ(sample.lineSpeed, 0);
  EXPECT_EQ(sample.received, 0);
}

// A connection's own statistics are its counts also while they are 0; only
// where they cannot be read does the interface table take over. Every
// sample tells its source.
TEST_F(TrafficTest, ConnectionCountersKeepToTheConnectionsOwnStatistics) {
  testing::NetFixture net(env);
  net.set({{.name = "eth0", .index = 2, .rxBytes = 10, .address = "192.168.1.2/24"}});
  const HRASCONN h = ras.addConnection("ISP");
  InterfaceCounters counters;
  SelectTrafficInterface(GetInterfaceRows(), false, "192.168.1.2", counters);
  net.at("eth0").rxBytes = 500010;
  net.write();

  ::setenv("TARRIVO_WINVER", "5.1.2", 1);
  TrafficSample sample;
  ReadConnectionCounters(sample, "modem", h, counters);
  // A fresh fake connection has zero statistics. These still count as kRasStatistics and hide the
  // interface's 500000.
  EXPECT_EQ(sample.received, 0);
  EXPECT_EQ(sample.totalReceived, 0);
  EXPECT_EQ(sample.source, TrafficSource::kRasStatistics);
  // The third addTraffic value sets the duration, which is read back as 2000.
  ras.addTraffic(h, 700, 300, 2000);
  ReadConnectionCounters(sample, "modem", h, counters);
  EXPECT_EQ(sample.received, 700);
  EXPECT_EQ(sample.sent, 300);
  EXPECT_EQ(sample.duration, 2000);

  // The statistics cannot be read: the fallback rule (interface counts on XP).
  ras.failCall("RasGetConnectionStatistics", RAS_ERROR_INVALID_HANDLE);
  ReadConnectionCounters(sample, "modem", h, counters);
  // The interface moved 500010 - 10 = 500000 since selection, and the sample names kInterfaceTable
  // as its source.
  EXPECT_EQ(sample.received, 500000);
  EXPECT_EQ(sample.source, TrafficSource::kInterfaceTable);
  // A failure code of 0 lets the statistics call succeed again for the steps below.
  ras.failCall("RasGetConnectionStatistics", 0);

  // ReadTrafficCounters tells its source too; nothing read is kNone.
  ReadTrafficCounters(sample, "modem", h, counters);
  EXPECT_EQ(sample.source, TrafficSource::kRasStatistics);
  InterfaceCounters none;
  // With no RAS handle and an InterfaceCounters that has no selection, nothing can be read, so the
  // source is kNone.
  ReadTrafficCounters(sample, "modem", 0, none);
  EXPECT_EQ(sample.source, TrafficSource::kNone);
}

TEST_F(TrafficTest, Windows98ReadsTheDialUpAdapterStatistics) {
  ::setenv("TARRIVO_WINVER", "4.10.1", 1);
  // On the Windows 98 version the counters come from the Dial-Up Adapter entries under
  // HKEY_DYN_DATA. The connection name passed in does not choose them, since "ignored" still reads
  // them.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_DYN_DATA\\PerfStats\\StatData]\n"
      "\"Dial-Up Adapter\\\\TotalBytesXmit\"=hex:10,27,00,00\n"
      "\"Dial-Up Adapter\\\\TotalBytesRecvd\"=hex:20,4e,00,00\n"
      "\"Dial-Up Adapter\\\\BytesRecvd\"=hex:e8,03,00,00\n"
      "\"Dial-Up Adapter\\\\BytesXmit\"=hex:f4,01,00,00\n"
      "\"Dial-Up Adapter\\\\ConnectSpeed\"=hex:00,c8,00,00\n"
      "\"Dial-Up Adapter\\\\Buffer\"=hex:03,00,00,00\n"
      "\"Dial-Up Adapter\\\\Runts\"=hex:ff,ff,ff,ff\n");
  InterfaceCounters counters;
  TrafficSample sample;
  sample.duration = 777;
  ReadTrafficCounters(sample, "ignored", 0, counters);
  // Totals and per-sample counts come from separate entries, each a 4-byte binary value.
  EXPECT_EQ(sample.totalSent, 10000);
  EXPECT_EQ(sample.totalReceived, 20000);
  EXPECT_EQ(sample.received, 1000);
  EXPECT_EQ(sample.sent, 500);
  EXPECT_EQ(sample.lineSpeed, 51200);
  EXPECT_EQ(sample.bufferErrors, 3);
  // The Runts entry comes back as -1, so these values are read as signed.
  EXPECT_EQ(sample.runts, -1);
  EXPECT_EQ(sample.duration, 777);  // this source has none
}

TEST_F(TrafficTest, Windows95ReadsTheDeviceStatisticsAndAbsentValuesReadZero) {
  ::setenv("TARRIVO_WINVER", "4.0.1", 1);
  // On the Windows 95 version the entries are looked up under the device name passed in, "Modem".
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_DYN_DATA\\PerfStats\\StatData]\n"
      "\"Modem\\\\SendRate\"=hex:64,00,00,00\n"
      "\"Modem\\\\ReceiveRate\"=hex:c8,00,00,00\n"
      "\"\\\\VMM\\\\cpgCommit\"=hex:00,e1,00,00\n"
      "\"\\\\Buffer\"=hex:01,00\n");  // too short: reads 0
  InterfaceCounters counters;
  TrafficSample sample;
  sample.runts = 5;
  ReadTrafficCounters(sample, "Modem", 0, counters);
  // The send and receive rates fill both the totals and the per-sample counts.
  EXPECT_EQ(sample.totalSent, 100);
  EXPECT_EQ(sample.sent, 100);
  EXPECT_EQ(sample.totalReceived, 200);
  EXPECT_EQ(sample.received, 200);
  EXPECT_EQ(sample.lineSpeed, 57600);
  EXPECT_EQ(sample.bufferErrors, 0);
  // Runts has no entry, so the 5 set before is overwritten with 0 rather than kept.
  EXPECT_EQ(sample.runts, 0);
}

TEST_F(TrafficTest, MissingStatisticsKeyLeavesTheSample) {
  ::setenv("TARRIVO_WINVER", "4.10.1", 1);
  InterfaceCounters counters;
  TrafficSample sample;
  sample.received = 12;
  sample.lineSpeed = 34;
  // Without the statistics key nothing is read, and the sample keeps its earlier received and
  // lineSpeed.
  ReadTrafficCounters(sample, "", 0, counters);
  EXPECT_EQ(sample.received, 12);
  EXPECT_EQ(sample.lineSpeed, 34);
}

}  // namespace
}  // namespace tarrivo
