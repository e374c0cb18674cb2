// Calls read from modem logs: the line table, offsets, the registry paths of
// both system lines, deletion with retries.
#include "core/records/modemlog.h"

#include <cstdlib>
#include <sstream>

#include "core/records/feefile.h"
#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tarrivo::core {
namespace {

using testing::TarrivoTest;

// Windows XP, English system: a data call through dial-up networking.
constexpr const char* kEnglishDataCall = R"(12-01-2003 20:00:01.015 - Opening Modem
12-01-2003 20:00:01.031 - 56000 bps Modem in use.
12-01-2003 20:00:01.046 - Modem type: Standard 56000 bps Modem
12-01-2003 20:00:01.140 - 115200,8,N,1, ctsfl=1, rtsctl=2
12-01-2003 20:00:01.140 - Initializing modem.
12-01-2003 20:00:01.140 - Send: AT<cr>
12-01-2003 20:00:01.156 - Recv: <cr><lf>OK<cr><lf>
12-01-2003 20:00:01.156 - Interpreted response: OK
12-01-2003 20:00:01.171 - Send: AT&FE0V1&C1&D2 S0=0 W1<cr>
12-01-2003 20:00:01.187 - Recv: <cr><lf>OK<cr><lf>
12-01-2003 20:00:01.203 - Dialing.
12-01-2003 20:00:01.203 - Send: ATDT#######<cr>
12-01-2003 20:00:22.921 - Recv: <cr><lf>CONNECT 48000<cr><lf>
12-01-2003 20:00:22.921 - Interpreted response: Connect
12-01-2003 20:00:22.937 - Connection established at 48000bps.
12-01-2003 20:00:22.937 - Error-control on.
12-01-2003 20:00:22.937 - Data compression on.
12-01-2003 21:01:32.500 - Hanging up the modem.
12-01-2003 21:01:32.500 - Hardware hangup by lowering DTR.
12-01-2003 21:01:33.703 - Send: ATH<cr>
12-01-2003 21:01:33.718 - Recv: <cr><lf>OK<cr><lf>
12-01-2003 21:01:33.734 - Session Statistics:
12-01-2003 21:01:33.734 -                Reads : 1093435 bytes
12-01-2003 21:01:33.734 -                Writes: 125234 bytes
12-01-2003 21:01:33.750 - Modem closed.
)";

// The same kind of call on a Chinese system (stored as GBK bytes).
constexpr const char* kChineseDataCall = R"(12-05-2003 21:30:10.125 - 正在打开调制解调器
12-05-2003 21:30:10.140 - 调制解调器类型: 标准 56000 bps 调制解调器
12-05-2003 21:30:10.234 - 正在初始化调制解调器。
12-05-2003 21:30:10.234 - 发送: AT<cr>
12-05-2003 21:30:10.250 - 解释的响应: 确定
12-05-2003 21:30:10.296 - 正在拨号。
12-05-2003 21:30:10.296 - 发送: ATDT#######<cr>
12-05-2003 21:30:31.015 - 接收: <cr><lf>CONNECT 46667<cr><lf>
12-05-2003 21:30:31.015 - 解释的响应: 连接
12-05-2003 21:30:31.015 - 已建立连接，速率为 46667bps。
12-05-2003 21:30:31.015 - 错误控制打开。
12-05-2003 22:15:40.500 - 正在挂断调制解调器。
12-05-2003 22:15:40.500 - 通过降低 DTR 挂断硬件。
12-05-2003 22:15:41.703 - 发送: ATH<cr>
12-05-2003 22:15:41.734 - 会话统计:
12-05-2003 22:15:41.734 -                读取：2093435 字节
12-05-2003 22:15:41.734 -                写入：225234 字节
12-05-2003 22:15:41.750 - 调制解调器已关闭。
)";

// A telephone call dialed through the modem on a Chinese Windows 98.
constexpr const char* kChineseVoiceCall = R"(12-06-2003 09:15:00.10 - 拨号语音呼叫
12-06-2003 09:15:00.20 - 发送: ATDT02087654321<cr>
12-06-2003 09:15:30.00 - 接收: <cr><lf>OK<cr><lf>
12-06-2003 09:25:31.00 - 挂断调制解调器。
12-06-2003 09:25:31.50 - 发送: ATH<cr>
12-06-2003 09:25:32.00 - 读取：0 字节
12-06-2003 09:25:32.00 - 写入：0 字节
12-06-2003 09:25:32.10 - 调制解调器已关闭。
)";

// Feeds the log one line at a time, without line endings, and returns the calls the parser
// completed. Offsets default to zero and writeFlag to true, which data calls need in order to be
// stored.
std::vector<TFeeRecord> parse(std::string_view log, bool writeFlag = true, ModemLogOffsets offsets = {}) {
  ModemLogParser parser(offsets, writeFlag, EncodeDate(2003, 12, 31));
  std::istringstream in{std::string(log)};
  std::string line;
  while (std::getline(in, line)) parser.feed(line);
  return parser.calls();
}

// These render times and dates as text, so the expectations and any failures read as clock values.
std::string hms(TDateTime t) { return TimeToHMSText(t); }
std::string ymd(TDateTime d) { return DateToYMDText(d); }

TEST_F(TarrivoTest, EnglishDataCallYieldsOneRecord) {
  const auto calls = parse(kEnglishDataCall);
  ASSERT_EQ(calls.size(), 1u);
  const TFeeRecord& r = calls[0];
  EXPECT_EQ(ymd(r.startDate), "2003-12-01");
  EXPECT_EQ(hms(r.dialTime), "20:00:01");
  EXPECT_EQ(hms(r.onlineTime), "20:00:22") << "from the CONNECT lines";
  EXPECT_EQ(ymd(r.endDate), "2003-12-01");
  EXPECT_EQ(hms(r.hangupTime), "21:01:32") << "from the DTR line";
  EXPECT_EQ(hms(r.offlineTime), "21:01:33") << "from the ATH line";
  // Measured from the dial line to the DTR hang-up line: 21:01:32 minus 20:00:01 is 1:01:31. The
  // ATH second does not count.
  EXPECT_EQ(r.phoneDuration, "01:01:31");
  EXPECT_EQ(r.bytesReceived, 1093435);
  EXPECT_EQ(r.bytesSent, 125234);
  EXPECT_EQ(r.connected, 1);
  EXPECT_EQ(r.accountName, "");
  EXPECT_EQ(r.lineSpeed, 0) << "only the Chinese connection line carries the speed";
  // With no address lines in the log, both addresses are stored as 0.0.0.0.
  EXPECT_EQ(r.serverAddress, "0.0.0.0");
  EXPECT_EQ(r.localAddress, "0.0.0.0");

  EXPECT_TRUE(parse(kEnglishDataCall, /*writeFlag=*/false).empty()) << "data calls need the write flag";
}

TEST_F(TarrivoTest, ChineseDataCallYieldsOneRecordWithTheLineSpeed) {
  const auto calls = parse(kChineseDataCall);
  ASSERT_EQ(calls.size(), 1u);
  const TFeeRecord& r = calls[0];
  EXPECT_EQ(ymd(r.startDate), "2003-12-05");
  EXPECT_EQ(hms(r.dialTime), "21:30:10");
  EXPECT_EQ(hms(r.onlineTime), "21:30:31");
  EXPECT_EQ(hms(r.hangupTime), "22:15:40");
  EXPECT_EQ(hms(r.offlineTime), "22:15:41");
  // 22:15:40 minus 21:30:10 gives 45:30, again running from the dial line to the DTR line.
  EXPECT_EQ(r.phoneDuration, "00:45:30");
  EXPECT_EQ(r.bytesReceived, 2093435);
  EXPECT_EQ(r.bytesSent, 225234);
  // Taken from the Chinese connection-established line with its bps figure. The CONNECT 46667 line
  // only sets connected.
  EXPECT_EQ(r.lineSpeed, 46667);
  EXPECT_EQ(r.connected, 1);
}

TEST_F(TarrivoTest, VoiceCallsCarryTheNumberAndThePhoneMarker) {
  const auto chinese = parse(kChineseVoiceCall, /*writeFlag=*/false);
  ASSERT_EQ(chinese.size(), 1u) << "telephone calls are stored without the write flag";
  // The account name is the number sent after ATDT.
  EXPECT_EQ(chinese[0].accountName, "02087654321");
  EXPECT_EQ(chinese[0].lineSpeed, kLinePhoneCall);
  EXPECT_EQ(hms(chinese[0].dialTime), "09:15:00");
  EXPECT_EQ(hms(chinese[0].hangupTime), "09:25:31");
  // Runs from 09:15:00 to the hang-up line at 09:25:31. Connected stays 0 because no CONNECT line
  // or connect response appears.
  EXPECT_EQ(chinese[0].phoneDuration, "00:10:31");
  EXPECT_EQ(chinese[0].connected, 0);

  // A blind dial with ATX3D. The number is read from after the D, and the call gets the telephone
  // marker even though no voice-call line comes before it.
  const auto blind = parse(R"(01-15-2004 08:00:00.000 - Send: ATX3D88001234<cr>
01-15-2004 08:03:10.000 - Hardware hangup by lowering DTR.
01-15-2004 08:03:11.000 - Send: ATH<cr>
01-15-2004 08:03:11.000 - Reads : 0 bytes
01-15-2004 08:03:11.000 - Writes: 0 bytes
01-15-2004 08:03:11.100 - Modem closed.
)",
                           false);
  ASSERT_EQ(blind.size(), 1u);
  EXPECT_EQ(blind[0].accountName, "88001234");
  EXPECT_EQ(blind[0].lineSpeed, kLinePhoneCall);
  EXPECT_EQ(ymd(blind[0].startDate), "2004-01-15");
  EXPECT_EQ(blind[0].phoneDuration, "00:03:10") << "counted from the dial line, not from midnight";

  const auto english = parse(R"(01-15-2004 10:00:00.000 - Dial voice call
01-15-2004 10:00:01.000 - Send: ATDT8765<cr>
01-15-2004 10:01:00.000 - Hardware hangup by lowering DTR.
01-15-2004 10:01:00.000 - Reads : 0 bytes
01-15-2004 10:01:00.100 - Modem closed.
)");
  ASSERT_EQ(english.size(), 1u);
  EXPECT_EQ(english[0].accountName, "8765");
  // Counted from the ATDT line at 10:00:01, not from the voice-call line a second earlier:
  // 10:01:00 minus 10:00:01 is 0:00:59.
  EXPECT_EQ(english[0].phoneDuration, "00:00:59");
}

// A dial line alone is not enough. No carrier in either language and busy both drop the call, and
// a byte line without a dial stores nothing. One Reads or Writes line after the dial is enough, as
// the two-call log shows, while a Modem closed line before any byte count leaves the call open.
TEST_F(TarrivoTest, CallsThatDidNotGoThroughAreNotStored) {
  struct Case {
    const char* what;
    const char* log;
    std::size_t records;
  };
  const Case cases[] = {
      {"no carrier", R"(01-15-2004 10:00:01.000 - Send: ATDT#####<cr>
01-15-2004 10:00:40.000 - Recv: <cr><lf>NO CARRIER<cr><lf>
01-15-2004 10:00:41.000 - Reads : 0 bytes
01-15-2004 10:00:41.100 - Modem closed.
)",
       0},
      {"no carrier, Chinese", R"(01-15-2004 10:00:01.000 - 发送: ATDT#####<cr>
01-15-2004 10:00:40.000 - 解释的响应: 无载波
01-15-2004 10:00:41.000 - 读取：0 字节
01-15-2004 10:00:41.100 - 调制解调器已关闭。
)",
       0},
      {"busy", R"(01-15-2004 10:00:01.000 - Send: ATDT#####<cr>
01-15-2004 10:00:05.000 - Recv: <cr><lf>BUSY<cr><lf>
01-15-2004 10:00:06.000 - Writes: 0 bytes
01-15-2004 10:00:06.100 - Modem closed.
)",
       0},
      {"never dialed", R"(01-15-2004 10:00:01.000 - Opening Modem
01-15-2004 10:00:06.000 - Reads : 10 bytes
01-15-2004 10:00:06.100 - Modem closed.
)",
       0},
      {"closed before any byte count does not complete the call", R"(01-15-2004 10:00:01.000 - Send: ATDT#####<cr>
01-15-2004 10:00:20.000 - Recv: <cr><lf>CONNECT 33600<cr><lf>
01-15-2004 10:00:21.000 - Modem closed.
01-15-2004 10:30:00.000 - Send: ATH<cr>
01-15-2004 10:30:01.000 - Reads : 500 bytes
01-15-2004 10:30:01.100 - Modem closed.
)",
       1},
      {"two calls in one log", R"(01-15-2004 10:00:01.000 - Send: ATDT#####<cr>
01-15-2004 10:10:01.000 - Reads : 500 bytes
01-15-2004 10:10:01.100 - Modem closed.
01-15-2004 11:00:01.000 - Send: ATDT#####<cr>
01-15-2004 11:10:01.000 - Writes: 700 bytes
01-15-2004 11:10:01.100 - Modem closed.
)",
       2},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.log).size(), c.records) << c.what;

  // A completed call starts the next one blank: counts do not carry over.
  const auto two = parse(cases[5].log);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].bytesReceived, 500);
  EXPECT_EQ(two[1].bytesReceived, 0);
  EXPECT_EQ(two[1].bytesSent, 700);
  // The first Modem closed in cases[4] did not end the call, so the later ATH at 10:30:00 supplies
  // its offline time.
  const auto late = parse(cases[4].log);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(hms(late[0].offlineTime), "10:30:00");
}

// Each case puts one line between a dial and a closing Reads line, so the single record shows
// which fields that line set. Speed and connected come from different lines. Colons inside a
// number are dropped, so 12:345 reads as 12345. English keywords match in any case, and a number
// that does not convert leaves the count at 0.
TEST_F(TarrivoTest, LineRulesApplyInTableOrder) {
  struct Case {
    const char* what;
    const char* line;
    std::int32_t speed;
    std::uint8_t connected;
    std::int32_t received;
    std::int32_t sent;
  };
  const Case cases[] = {
      {"baud line", "01-15-2004 10:00:20.000 - 已连接 57600 波特率", 57600, 0, 0, 0},
      {"connection line with bps is no CONNECT", "01-15-2004 10:00:20.000 - 已建立连接，速率为 31200bps。", 31200, 0, 0,
       0},
      {"plain connect", "01-15-2004 10:00:20.000 - Recv: <cr><lf>CONNECT 31200<cr><lf>", 0, 1, 0, 0},
      {"Chinese connect", "01-15-2004 10:00:20.000 - 解释的响应: 连接", 0, 1, 0, 0},
      {"reads with colons", "01-15-2004 10:00:20.000 - 读取: 12:345 字节", 0, 0, 12345, 0},
      {"writes after full-width colon", "01-15-2004 10:00:20.000 - 写入：678 字节", 0, 0, 0, 678},
      {"English reads", "01-15-2004 10:00:20.000 - reads : 42 bytes", 0, 0, 42, 0},
      {"English writes", "01-15-2004 10:00:20.000 - WRITES: 43 BYTES", 0, 0, 0, 43},
      {"number that does not convert", "01-15-2004 10:00:20.000 - Reads : lots bytes", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The closing Reads line repeats the case's expected received count, or 0, so the call
    // completes and the received total agrees with the case.
    const std::string log = std::string("01-15-2004 10:00:01.000 - Send: ATDT###<cr>\n") + c.line +
                            "\n01-15-2004 10:00:30.000 - Reads : " + (c.received ? std::to_string(c.received) : "0") +
                            " bytes\n01-15-2004 10:00:31.000 - Modem closed.\n";
    const auto calls = parse(log);
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].lineSpeed, c.speed) << c.what;
    EXPECT_EQ(calls[0].connected, c.connected) << c.what;
    EXPECT_EQ(calls[0].bytesReceived, c.received) << c.what;
    EXPECT_EQ(calls[0].bytesSent, c.sent) << c.what;
  }
}

// The phone offset is added to the dial time and the net offset to the online time, both in
// seconds, and nothing keeps the two in order. With +30 the dial at 10:01:00 falls after the
// online time of 10:00:50.
TEST_F(TarrivoTest, OffsetsShiftTheLoggedTimes) {
  struct Case {
    int phone, net;
    const char* dial;
    const char* online;
    const char* date;
  };
  const Case cases[] = {
      {-30, 0, "10:00:00", "10:00:50", "2004-01-15"},
      {30, 0, "10:01:00", "10:00:50", "2004-01-15"},
      {0, -20, "10:00:30", "10:00:30", "2004-01-15"},
      {0, 15, "10:00:30", "10:01:05", "2004-01-15"},
  };
  const std::string log = R"(01-15-2004 10:00:30.000 - Send: ATDT#####<cr>
01-15-2004 10:00:50.000 - Recv: <cr><lf>CONNECT 33600<cr><lf>
01-15-2004 10:10:01.000 - Reads : 500 bytes
01-15-2004 10:10:01.100 - Modem closed.
)";
  for (const Case& c : cases) {
    const auto calls = parse(log, true, {c.phone, c.net});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(hms(calls[0].dialTime), c.dial) << c.phone << " " << c.net;
    EXPECT_EQ(hms(calls[0].onlineTime), c.online) << c.phone << " " << c.net;
    EXPECT_EQ(ymd(calls[0].startDate), c.date);
  }
  // A dial just after midnight moved back belongs to the day before.
  const auto early = parse(R"(01-15-2004 00:00:10.000 - Send: ATDT#####<cr>
01-15-2004 00:10:01.000 - Hardware hangup by lowering DTR.
01-15-2004 00:10:01.000 - Send: ATH<cr>
01-15-2004 00:10:01.000 - Reads : 500 bytes
01-15-2004 00:10:01.100 - Modem closed.
)",
                           true, {-30, 0});
  ASSERT_EQ(early.size(), 1u);
  // 10 seconds past midnight minus 30 is 23:59:40 of the day before. The duration then runs to the
  // DTR line: 00:10:01 minus 23:59:40 is 10:21.
  EXPECT_EQ(ymd(early[0].startDate), "2004-01-14");
  EXPECT_EQ(hms(early[0].dialTime), "23:59:40");
  EXPECT_EQ(early[0].phoneDuration, "00:10:21");

  // The offsets come from the root values.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo]
"chkPhoneStart"=hex:ff,ff,ff,ff
"phonestart"="30"
"cbxPstart"=dword:00000000
"chkNetStart"=hex:00,00,00,00
"netstart"="99"
)");
  // The phone switch is on, and with cbxPstart 0 the stored 30 comes out negative. The net switch
  // is off, so its stored 99 is ignored.
  const ModemLogOffsets o = ReadModemLogOffsets();
  EXPECT_EQ(o.phoneSeconds, -30);
  EXPECT_EQ(o.netSeconds, 0) << "net offset off";
}

TEST_F(TarrivoTest, CallAcrossMidnightKeepsItsEndDate) {
  const auto calls = parse(R"(01-15-2004 23:50:00.000 - Send: ATDT#####<cr>
01-15-2004 23:50:20.000 - Recv: <cr><lf>CONNECT 33600<cr><lf>
01-16-2004 00:10:04.000 - Hardware hangup by lowering DTR.
01-16-2004 00:10:05.000 - Send: ATH<cr>
01-16-2004 00:10:05.000 - Reads : 500 bytes
01-16-2004 00:10:05.100 - Modem closed.
)");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(ymd(calls[0].startDate), "2004-01-15");
  // The hang-up lines fall on the next day, which gives the end date. The duration runs from
  // 23:50:00 to the DTR line at 00:10:04, which is 20:04 across midnight.
  EXPECT_EQ(ymd(calls[0].endDate), "2004-01-16");
  EXPECT_EQ(calls[0].phoneDuration, "00:20:04");

  // Without a hang-up line of its own the call ends on its start date.
  const auto noEnd = parse(R"(01-15-2004 10:00:00.000 - Send: ATDT#####<cr>
01-15-2004 10:20:04.000 - Hardware hangup by lowering DTR.
01-15-2004 10:20:05.000 - Reads : 500 bytes
01-15-2004 10:20:05.100 - Modem closed.
)");
  ASSERT_EQ(noEnd.size(), 1u);
  EXPECT_EQ(ymd(noEnd[0].endDate), "2004-01-15");
  EXPECT_EQ(noEnd[0].phoneDuration, "00:20:04");
}

// --- Files and registry.

constexpr const char* kNtModemKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}";
// The class keys under which modems are listed: the NT key above, and this one for the Windows 9x
// line. ImportModemLogs looks only under the key its win9x argument selects.
constexpr const char* k9xModemKey = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Modem";

// Builds one .reg section for a modem subkey. LoggingPath is left out when the path is empty, and
// the trailing blank line separates this section from the next.
std::string regModem(const char* classKey, const char* sub, const std::string& loggingPath) {
  std::string text = std::string("[") + classKey + "\\" + sub + "]\n\"DriverDesc\"=\"Standard 56000 bps Modem\"\n";
  if (!loggingPath.empty()) text += "\"LoggingPath\"=\"" + loggingPath + "\"\n";
  return text + "\n";
}

// Writes the LOGdeleted switch as a four-byte binary value. With it off, ImportModemLogs reports
// itself disabled and touches nothing.
std::string regLogDeleted(bool on) {
  return std::string("[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"LOGdeleted\"=hex:") +
         (on ? "ff,ff,ff,ff" : "00,00,00,00") + "\n\n";
}

TEST_F(TarrivoTest, ImportReadsEveryModemLogOfTheNtLineAndDeletesIt) {
  // The logs below are written as code page 936 bytes, the page this variable names, so the
  // Chinese keywords must still match after the import reads them.
  setenv("TARRIVO_ACP", "936", 1);
  env.writeFile("logs/ModemLog_A.txt", platform::utf8ToAnsi(kChineseDataCall, 936));
  env.writeFile("logs/ModemLog_B.txt", platform::utf8ToAnsi(kChineseVoiceCall, 936));
  env.importRegistry("REGEDIT4\n\n" + regLogDeleted(true) +
                     regModem(kNtModemKey, "0000", env.path("logs/ModemLog_A.txt")) +
                     regModem(kNtModemKey, "0001", env.path("logs/ModemLog_B.txt")) +
                     regModem(kNtModemKey, "0002", env.path("logs/none.txt")));
  const ModemLogImport result = ImportModemLogs(env.home(), /*writeFlag=*/true, /*win9x=*/false);
  EXPECT_TRUE(result.enabled);
  // All three modems count even though the third one's log file does not exist. Only the two
  // existing logs are read and deleted.
  EXPECT_EQ(result.modems, 3);
  EXPECT_EQ(result.logsRead, 2);
  EXPECT_EQ(result.callsStored, 2);
  EXPECT_EQ(result.logsLeft, 0);
  EXPECT_FALSE(env.exists("logs/ModemLog_A.txt"));
  EXPECT_FALSE(env.exists("logs/ModemLog_B.txt"));

  // Calls go to Fee/AutoGet.fic under the home directory, in the order the modems are listed.
  const auto records = ReadFeeFile(env.path("Fee/AutoGet.fic"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].record.lineSpeed, 46667);
  EXPECT_EQ(records[0].record.bytesReceived, 2093435);
  EXPECT_EQ(records[1].record.accountName, "02087654321");
  EXPECT_EQ(records[1].record.lineSpeed, kLinePhoneCall);
}

TEST_F(TarrivoTest, ImportOnTheWindows9xLineFindsABareLogNameInTheWindowsDirectory) {
  // This version string makes IsWin9xSystem report the 9x line, whose LoggingPath holds a bare
  // file name that is resolved in the Windows directory.
  setenv("TARRIVO_WINVER", "4.10.1", 1);
  ASSERT_TRUE(IsWin9xSystem());
  env.writeFile("windows/modemlog.txt", kEnglishDataCall);
  env.importRegistry("REGEDIT4\n\n" + regLogDeleted(true) + regModem(k9xModemKey, "0000", "modemlog.txt"));
  // The NT key does not exist on this system.
  EXPECT_EQ(ImportModemLogs(env.home(), true, false).modems, 0);
  const ModemLogImport result = ImportModemLogs(env.home(), true, IsWin9xSystem());
  EXPECT_EQ(result.logsRead, 1);
  EXPECT_EQ(result.callsStored, 1);
  EXPECT_FALSE(env.exists("windows/modemlog.txt"));
  EXPECT_EQ(FeeRecordCount(env.path("Fee/AutoGet.fic")), 1u);
}

TEST_F(TarrivoTest, ImportDoesNothingWithLogReadingOff) {
  env.writeFile("logs/ModemLog_A.txt", kEnglishDataCall);
  env.importRegistry("REGEDIT4\n\n" + regLogDeleted(false) +
                     regModem(kNtModemKey, "0000", env.path("logs/ModemLog_A.txt")));
  const ModemLogImport result = ImportModemLogs(env.home(), true, false);
  EXPECT_FALSE(result.enabled);
  EXPECT_EQ(result.logsRead, 0);
  // No fee file is created either, so nothing at all is written while the switch is off.
  EXPECT_TRUE(env.exists("logs/ModemLog_A.txt"));
  EXPECT_FALSE(env.exists("Fee/AutoGet.fic"));
}

TEST_F(TarrivoTest, ALogThatCannotBeDeletedIsReadAgainWithoutDoublingItsCalls) {
  env.writeFile("logs/ModemLog_A.txt", kEnglishDataCall);
  env.importRegistry("REGEDIT4\n\n" + regLogDeleted(true) +
                     regModem(kNtModemKey, "0000", env.path("logs/ModemLog_A.txt")));
  // This deleter always fails, so all three attempts are used. The log is counted in logsLeft
  // while its call is still stored.
  int tries = 0;
  ModemLogDeleter stuck;
  stuck.remove = [&tries](const std::string&) {
    ++tries;
    return false;
  };
  stuck.attempts = 3;
  stuck.pauseMs = 0;
  ModemLogImport first = ImportModemLogs(env.home(), true, false, &stuck);
  EXPECT_EQ(tries, 3) << "the delete is tried again, then given up";
  EXPECT_EQ(first.callsStored, 1);
  EXPECT_EQ(first.logsLeft, 1);
  EXPECT_TRUE(env.exists("logs/ModemLog_A.txt"));

  // Next start: the same log is read again; its call is already stored.
  int calls = 0;
  ModemLogDeleter flaky;
  // Fails once, then really deletes the file, so the retry removes the log.
  flaky.remove = [&calls](const std::string& path) { return ++calls >= 2 && std::remove(path.c_str()) == 0; };
  flaky.pauseMs = 0;
  ModemLogImport second = ImportModemLogs(env.home(), true, false, &flaky);
  EXPECT_EQ(second.logsRead, 1);
  // Reading the same log again stores nothing new, because its call is already in the record file,
  // which keeps a single record.
  EXPECT_EQ(second.callsStored, 0);
  EXPECT_EQ(second.logsLeft, 0);
  EXPECT_EQ(calls, 2) << "deleted on the second try";
  EXPECT_FALSE(env.exists("logs/ModemLog_A.txt"));
  EXPECT_EQ(FeeRecordCount(env.path("Fee/AutoGet.fic")), 1u);
}

TEST_F(TarrivoTest, ALogStaysWhenItsCallsCannotBeStored) {
  env.writeFile("logs/ModemLog_A.txt", kEnglishDataCall);
  // A file inside Fee/AutoGet.fic makes that path a directory. Writing records to it fails, and
  // ImportModemLog returns -1 without deleting the log.
  env.writeFile("Fee/AutoGet.fic/blocked", "");  // the record file is a directory
  const int stored = ImportModemLog(env.home(), env.path("logs/ModemLog_A.txt"), env.path("Fee/AutoGet.fic"), true);
  EXPECT_EQ(stored, -1);
  EXPECT_TRUE(env.exists("logs/ModemLog_A.txt"));
  // A log file that does not exist also gives -1.
  EXPECT_EQ(ImportModemLog(env.home(), env.path("logs/missing.txt"), env.path("Fee/x.fic"), true), -1);
}

TEST_F(TarrivoTest, EnableModemLoggingSetsEveryModemAndThePathWhereTheSystemHasNone) {
  struct Case {
    const char* winver;  // "" = Windows XP
    bool win9x;
    bool pathSet;
  };
  const Case cases[] = {
      {"", false, false},       // XP writes its own ModemLog_*.txt
      {"4.0.2", false, true},   // NT 4
      {"4.0.1", true, true},    // Windows 95
      {"4.10.1", true, false},  // Windows 98
      {"4.90.1", true, false},  // Windows ME
  };
  for (const Case& c : cases) {
    // Both spellings of the system key are removed, so each case starts with no modems and the
    // first EnableModemLogging call fails.
    platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, "SYSTEM");
    platform::RegDeleteKeyA(platform::HKEY_LOCAL_MACHINE, "System");
    if (*c.winver)
      setenv("TARRIVO_WINVER", c.winver, 1);
    else
      unsetenv("TARRIVO_WINVER");
    const char* key = c.win9x ? k9xModemKey : kNtModemKey;
    EXPECT_FALSE(EnableModemLogging(true, c.win9x)) << "no modem";
    env.importRegistry(std::string("REGEDIT4\n\n") + regModem(key, "0000", "") + regModem(key, "0001", ""));
    EXPECT_TRUE(EnableModemLogging(true, c.win9x)) << c.winver;
    for (const char* sub : {"0000", "0001"}) {
      RegKey modem(platform::HKEY_LOCAL_MACHINE, std::string(ModemClassKey(c.win9x)) + "\\" + sub);
      std::vector<std::uint8_t> data;
      platform::DWORD type = 0;
      ASSERT_EQ(platform::RegQueryValueExA(modem.handle(), "Logging", &type, &data), platform::ERROR_SUCCESS);
      EXPECT_EQ(type, platform::REG_BINARY);
      // Logging is written as a single-byte binary value, 1 to enable.
      EXPECT_EQ(data, std::vector<std::uint8_t>{1});
      const std::string path = modem.text("LoggingPath", "");
      // Only the NT 4 and Windows 95 cases get a LoggingPath, pointing at modemlog.txt in the
      // Windows directory. The others are left without one.
      if (c.pathSet)
        EXPECT_EQ(path, platform::joinPath(platform::windowsDir(), "modemlog.txt")) << c.winver;
      else
        EXPECT_EQ(path, "") << c.winver;
    }
    // Turning logging off also returns true and writes the byte 0.
    EXPECT_TRUE(EnableModemLogging(false, c.win9x));
    RegKey modem(platform::HKEY_LOCAL_MACHINE, std::string(ModemClassKey(c.win9x)) + "\\0000");
    std::vector<std::uint8_t> data;
    platform::RegQueryValueExA(modem.handle(), "Logging", nullptr, &data);
    EXPECT_EQ(data, std::vector<std::uint8_t>{0});
  }
}

TEST_F(TarrivoTest, DeleteModemLogsRemovesTheLogOfEveryModem) {
  // With no modem listed there is nothing to delete, and the call returns false.
  EXPECT_FALSE(DeleteModemLogs(false));
  env.writeFile("logs/a.txt", "x");
  env.writeFile("windows/b.txt", "y");
  // The second modem's bare file name is looked up in the Windows directory. The third modem has
  // no LoggingPath, and it does not stop the call from returning true.
  env.importRegistry("REGEDIT4\n\n" + regModem(kNtModemKey, "0000", env.path("logs/a.txt")) +
                     regModem(kNtModemKey, "0001", "b.txt") + regModem(kNtModemKey, "0002", ""));
  EXPECT_TRUE(DeleteModemLogs(false));
  EXPECT_FALSE(env.exists("logs/a.txt"));
  EXPECT_FALSE(env.exists("windows/b.txt"));
}

}  // namespace
}  // namespace tarrivo::core
