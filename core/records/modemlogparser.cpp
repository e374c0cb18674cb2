// The line table of the modem-log reader. Each line is trimmed and upper-cased
// (ASCII letters only; the Chinese keywords have no case) and acts on the
// first rule it matches, in the order below.
#include "core/records/modemlog.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/textutil.h"

namespace tarrivo::core {

namespace {

constexpr std::string_view kUnknownDuration = "00:00:00";

// Characters 1-10 of a line: the date in the places of MM/DD/YYYY.
TDateTime lineDate(std::string_view line) { return ParseDateMDY(line.substr(0, 10)); }

// Characters 12-19 of a line: HH:MM:SS. A time that does not read counts 0.
TDateTime lineTime(std::string_view line) {
  if (line.size() < 19) return 0;
  const std::string_view t = line.substr(11, 8);
  if (t[2] != ':' || t[5] != ':') return 0;
  const int h = StrToIntDef(t.substr(0, 2), -1);
  const int m = StrToIntDef(t.substr(3, 2), -1);
  const int s = StrToIntDef(t.substr(6, 2), -1);
  TDateTime out = 0;
  if (!TryEncodeTime(h, m, s, 0, &out)) return 0;
  return out;
}

// A time of day moved by `seconds`, kept within the day; `dayShift` receives
// the days it crossed (a dial at 00:00:10 moved back 30 s belongs to the day
// before, not to a negative time that totals would skip).
TDateTime shiftTime(TDateTime time, int seconds, int* dayShift) {
  long long total = DaysToSeconds(time) + seconds;
  long long days = total / 86400;
  total %= 86400;
  if (total < 0) {
    total += 86400;
    --days;
  }
  if (dayShift) *dayShift = static_cast<int>(days);
  return EncodeTime(static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60), static_cast<int>(total % 60));
}

// The digits that end just before `pos` (blanks between are skipped).
std::int32_t numberBefore(std::string_view line, std::size_t pos) {
  std::size_t end = pos;
  while (end > 0 && line[end - 1] == ' ') --end;
  std::size_t begin = end;
  while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
  return StrToIntDef(line.substr(begin, end - begin), 0);
}

// The Chinese byte-count lines: "读取：1093435 字节", "写入: 0 字节".
std::int32_t chineseCount(std::string_view line, std::string_view word, std::string_view verb) {
  static constexpr std::string_view kFullColon = "：";
  std::size_t start;
  if (std::size_t p = line.find(kFullColon); p != std::string_view::npos) {
    start = p + kFullColon.size();
  } else if (std::size_t q = line.find(word); q != std::string_view::npos) {
    start = q + word.size();
  } else {
    start = line.find(verb) + verb.size();
  }
  std::string_view rest = line.substr(start);
  if (std::size_t z = rest.find("字"); z != std::string_view::npos) rest = rest.substr(0, z);
  std::string digits;
  for (char c : rest)
    if (c != ':') digits += c;
  return StrToIntDef(Trim(digits), 0);
}

// The English statistics lines: "Reads : 1093435 bytes".
std::int32_t englishCount(std::string_view line, std::string_view word) {
  const std::string_view after = line.substr(line.find(word) + word.size());
  const std::size_t colon = after.find(':');
  if (colon == std::string_view::npos) return 0;
  const std::size_t bytes = after.find("BYTES", colon + 1);
  const std::string_view number =
      bytes == std::string_view::npos ? after.substr(colon + 1) : after.substr(colon + 1, bytes - colon - 1);
  return StrToIntDef(Trim(number), 0);
}

// The text after `pos` up to "<" (the modem log writes "<cr>" after commands).
std::string textUpToBracket(std::string_view line, std::size_t pos) {
  std::string_view rest = line.substr(pos);
  if (std::size_t lt = rest.find('<'); lt != std::string_view::npos) rest = rest.substr(0, lt);
  return Trim(rest);
}

}  // namespace

ModemLogParser::ModemLogParser(ModemLogOffsets offsets, bool writeFlag, TDateTime today)
    : offsets_(offsets), writeFlag_(writeFlag), today_(today) {
  blank();
}

void ModemLogParser::blank() {
  call_ = Call{};
  call_.startDate = today_;
  call_.endDate = today_;
  call_.duration = std::string(kUnknownDuration);
  call_.write = writeFlag_;
}

void ModemLogParser::feed(std::string_view rawLine) {
  const std::string line = platform::uppered(Trim(rawLine));
  if (line.empty()) return;
  const auto has = [&line](std::string_view key) { return line.find(key) != std::string::npos; };
  Call& c = call_;

  if (has("ATDT#")) {
    // A data call dialed through dial-up networking (the log hides the number).
    int dayShift = 0;
    c.startDate = lineDate(line);
    c.dialTime = shiftTime(lineTime(line), offsets_.phoneSeconds, &dayShift);
    c.startDate += dayShift;
    c.duration = std::string(kUnknownDuration);
    c.dialSeen = true;
  } else if (has("ATX3D")) {
    // A voice call dialed blind. The dial time is taken from this line as
    // for the other voice dial; without it the call would count from midnight.
    c.startDate = lineDate(line);
    c.dialTime = lineTime(line);
    c.voice = true;
    c.number = textUpToBracket(line, line.find("X3D") + 3);
    c.dialSeen = true;
  } else if (has("拨号语音") || has("DIAL VOICE")) {
    c.voice = true;
  } else if (has("ATDT") && c.voice) {
    c.startDate = lineDate(line);
    c.dialTime = lineTime(line);
    const std::size_t after = line.find("ATDT") + 4;
    if (after < line.size() && line[after] >= '0' && line[after] <= '9') c.number = textUpToBracket(line, after);
    c.dialSeen = true;
  } else if (has("NO CARRIER") || has("无载波")) {
    c.noCarrier = true;
    c.hangupTime = lineTime(line);
  } else if (has("BUSY")) {
    c.busy = true;
  } else if (has("波特率")) {
    c.lineSpeed = numberBefore(line, line.find("波特率"));
  } else if (has("建立连接") && has("BPS")) {
    c.lineSpeed = numberBefore(line, line.find("BPS"));
  } else if (has("CONNECT") || has("连接")) {
    c.connected = true;
    c.onlineTime = shiftTime(lineTime(line), offsets_.netSeconds, nullptr);
  } else if (has("DTR") || has("挂断")) {
    c.hangupTime = lineTime(line);
  } else if (has("ATH")) {
    c.endDate = lineDate(line);
    c.offlineTime = lineTime(line);
    c.endFromLog = true;
    c.duration = ElapsedText(c.startDate, c.dialTime, c.endDate, c.offlineTime);
  } else if (has("读")) {
    c.received = chineseCount(line, "读取", "读");
    c.bytesSeen = true;
  } else if (has("写")) {
    c.sent = chineseCount(line, "写入", "写");
    c.bytesSeen = true;
  } else if (has("READS")) {
    c.received = englishCount(line, "READS");
    c.bytesSeen = true;
  } else if (has("WRITES")) {
    c.sent = englishCount(line, "WRITES");
    c.bytesSeen = true;
  } else if ((has("已关闭") || has("CLOSED")) && c.bytesSeen) {
    complete();
  }
}

void ModemLogParser::complete() {
  Call& c = call_;
  TFeeRecord r;
  if (c.voice) {
    r.accountName = platform::truncateToAnsiBytes(c.number, kFeeAccountMax);
    r.lineSpeed = kLinePhoneCall;
    c.write = true;
  } else {
    r.lineSpeed = c.lineSpeed;
  }
  r.connected = c.connected ? 1 : 0;
  r.serverAddress = "0.0.0.0";
  r.localAddress = "0.0.0.0";
  // A call belongs to the day it was dialed. An end date taken from the
  // log's own hang-up line after the start date is a call across midnight
  // and is kept, so that its length is not measured backwards.
  if (c.endDate != c.startDate && !(c.endFromLog && c.endDate > c.startDate) &&
      !(c.hangupTime > EncodeTime(23, 59, 59)))
    c.endDate = c.startDate;
  c.duration = ElapsedText(c.startDate, c.dialTime, c.endDate, c.hangupTime);
  if (!c.dialSeen) c.busy = true;

  r.startDate = c.startDate;
  r.dialTime = c.dialTime;
  r.onlineTime = c.onlineTime;
  r.endDate = c.endDate;
  r.hangupTime = c.hangupTime;
  r.offlineTime = c.offlineTime;
  r.phoneDuration = c.duration;
  r.bytesReceived = c.received;
  r.bytesSent = c.sent;
  if (c.write && !c.busy && !c.noCarrier) calls_.push_back(std::move(r));
  blank();
}

}  // namespace tarrivo::core
