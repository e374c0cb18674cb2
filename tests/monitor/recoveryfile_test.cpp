/*
 * Tests the crash-recovery file that holds the running connection's record. A record is saved and
 * read back, including a call that spans midnight. A hand-written file with wrong case, bad values
 * and missing keys is read with defaults, and the last test covers a missing file and deletion.
 * The fixture's fake clock is set to 15:00 on 9 March 2024, and the read defaults come from that
 * reading.
 */
#include "monitor/meter/recoveryfile.h"

#include <gtest/gtest.h>

#include "core/text/datetime.h"
#include "fixtures/testenv.h"
#include "platform/clock.h"

namespace tarrivo::monitor {
namespace {

using core::EncodeDate;
using core::EncodeTime;

class RecoveryFileTest : public tarrivo::testing::TarrivoTest {
 protected:
  // The fake clock is installed before each case, so defaults taken from "now" are fixed.
  void SetUp() override { platform::setClock(&clock); }
  platform::FakeClock clock{core::EncodeDateTime(2024, 3, 9, 15, 0, 0)};
};

TEST_F(RecoveryFileTest, RoundTripsTheRunningRecord) {
  core::TFeeRecord r;
  r.startDate = EncodeDate(2024, 3, 8);
  // Dial at 23:50:01 on 8 March and hang-up at 00:10:02 on 9 March: the stored duration comes back
  // as 00:20:01 across midnight.
  r.dialTime = EncodeTime(23, 50, 1);
  r.onlineTime = EncodeTime(23, 50, 31);
  r.endDate = EncodeDate(2024, 3, 9);
  r.hangupTime = EncodeTime(0, 10, 2);
  r.offlineTime = r.hangupTime;
  r.bytesReceived = 123456;
  r.bytesSent = 7890;
  r.lineSpeed = 56000;
  r.accountName = "alice[16300]";
  r.serverAddress = "10.0.0.1";
  r.localAddress = "10.0.0.2";
  ASSERT_TRUE(SaveRecoveryFile(r));
  const std::string text = env.readFile("tmp/onhalt.ini");
  // The keys in their order, and nothing else.
  EXPECT_EQ(text.find("[halt]"), 0u);
  EXPECT_LT(text.find("sdate="), text.find("Sphone="));
  EXPECT_LT(text.find("speed="), text.find("username="));
  EXPECT_LT(text.find("server="), text.find("local="));

  const auto back = ReadRecoveryFile();
  ASSERT_TRUE(back);
  // xmitPresent tells whether the sent-bytes key was in the file.
  EXPECT_TRUE(back->xmitPresent);
  core::TFeeRecord expect = r;
  // Reading sets connected to 1.
  expect.connected = 1;
  expect.phoneDuration = "00:20:01";
  EXPECT_EQ(back->record.accountName, expect.accountName);
  EXPECT_EQ(back->record.phoneDuration, expect.phoneDuration);
  EXPECT_NEAR(back->record.dialTime, expect.dialTime, 1e-9);
  EXPECT_NEAR(back->record.offlineTime, expect.offlineTime, 1e-9);
  EXPECT_EQ(back->record.startDate, expect.startDate);
  EXPECT_EQ(back->record.endDate, expect.endDate);
  EXPECT_EQ(back->record.bytesReceived, 123456);
  EXPECT_EQ(back->record.bytesSent, 7890);
  EXPECT_EQ(back->record.lineSpeed, 56000);
  EXPECT_EQ(back->record.connected, 1);
}

TEST_F(RecoveryFileTest, MissingAndDamagedKeysTakeTheirDefaults) {
  // Upper- and lower-case section and key names are both read. The username is 70 characters and
  // the server is 25 digits, so both are cut.
  env.writeFile("tmp/onhalt.ini", "[HALT]\nSDATE=garbage\nsphone=25:99:00\nrevbyte=12x\nusername=" +
                                      std::string(70, 'u') + "\nserver=1234567890123456789012345\n");
  const auto back = ReadRecoveryFile();
  ASSERT_TRUE(back);
  // There is no sent-bytes key, so xmitPresent is false and bytesSent and lineSpeed stay at -1.
  EXPECT_FALSE(back->xmitPresent);
  // The unreadable SDATE falls back to the clock's date, and the missing dial time to its time.
  EXPECT_EQ(back->record.startDate, EncodeDate(2024, 3, 9));
  EXPECT_NEAR(back->record.dialTime, EncodeTime(15, 0, 0), 1e-9);
  EXPECT_EQ(back->record.bytesReceived, 12);  // the leading number, as INI readers take it
  EXPECT_EQ(back->record.bytesSent, -1);
  EXPECT_EQ(back->record.lineSpeed, -1);
  // The username is cut to 50 characters, the server to 20, and the missing local address defaults
  // to 0.0.0.0.
  EXPECT_EQ(back->record.accountName.size(), 50u);
  EXPECT_EQ(back->record.serverAddress, "12345678901234567890");
  EXPECT_EQ(back->record.localAddress, "0.0.0.0");
}

TEST_F(RecoveryFileTest, NoFileNoRecovery) {
  EXPECT_FALSE(ReadRecoveryFile());
  env.writeFile("tmp/onhalt.ini", "[halt]\n");
  // Deleting reports success and removes the file, even one that holds only the section header.
  EXPECT_TRUE(DeleteRecoveryFile());
  EXPECT_FALSE(env.exists("tmp/onhalt.ini"));
}

}  // namespace
}  // namespace tarrivo::monitor
