/*
 * Holds every monitor text in key order with its built-in forms and role, and turns them into the
 * strings the window shows. designText picks the built-in form for the code page, and resolve may
 * replace it with the language file's text. DisplayWords resolves the whole table once into its
 * array, WordText resolves a single entry, and CurrentWords builds a DisplayWords from the current
 * language file. FillPattern then puts the figures into the "%n" places of a resolved pattern,
 * which is what DisplayWords::operator() does with its own texts.
 */
#include "monitor/meter/displaywords.h"

#include "core/text/language.h"
#include "platform/codepage.h"

namespace tarrivo::monitor {

namespace {

using W = Word;

// Entry i must carry the word i + 1, because operator[] and WordText index this table by the key
// minus one. A new Word therefore needs its entry at the same place here, or the static_assert
// below stops the build.
constexpr std::array<WordEntry, kWordCount> kEntries = {{
    {W::kStyle0, "本次网费%1元; 本次话费%2元; 本次用时%3", nullptr, "status style 0: net fee, phone fee, time now"},
    {W::kStyle1, "本次计费%1元; 本月计费%2元; 本次用时%3", nullptr,
     "status style 1: fee now, fee this month, time now"},
    {W::kStyle2, "本次计划剩余费用%1元; 本次计划剩余时间%2", nullptr, "status style 2: fee and time left now"},
    {W::kStyle3, "本日计划剩余费用%1元; 本日计划剩余时间%2", nullptr, "status style 3: fee and time left today"},
    {W::kStyle4, "本月计划剩余费用%1元; 本月计划剩余时间%2", nullptr, "status style 4: fee and time left this month"},
    {W::kStyle5, "包月%1 已用%2 剩余%3 本次计时%4", nullptr, "status style 5: package, used, left, time now"},
    {W::kStyle6, "本次用时%1 本日用时%2 本月用时%3", nullptr, "status style 6: time now, today, this month"},
    {W::kStyle7, "本次计费%1元; 本日计费%2元; 本月计费%3元", nullptr, "status style 7: fee now, today, this month"},
    {W::kStyle8, "本月流量%1;本日流量%2;本次流量%3", nullptr, "status style 8: traffic this month, today, now"},
    {W::kNoStream, "注意:宽带断流(失步)!", nullptr, "status after 60 seconds without any traffic"},
    {W::kTotalTraffic, "总流量: %1MB", nullptr, "tray tip: month traffic of every account"},
    {W::kLastDial, "上次下网%1|今日上网%2次|", nullptr,
     "last-dial status: end of the last connection | connections today |"},
    {W::kLastWord, "上次", nullptr, "left out of the last-dial status on a mini bar that shows only its first part"},
    {W::kTodayLong, "今日上网", nullptr, "the \"connections today\" words of the last-dial status"},
    {W::kTodayShort, "今", nullptr, "their short form on a one-line mini bar"},
    {W::kNotConnected, "状态: 当前未连接到Internet! ", nullptr, "mini bar while offline without a last-dial status"},
    {W::kLocalIpIs, "本机IP是 %1", nullptr, "two-line mini bar offline: this machine's address"},
    {W::kOneLineOnline, "次%1 月%2", nullptr, "one-line mini bar online: time now, time this month"},
    {W::kPhoneLine, "电话时间: %1 电话费用: %2元", "%1 [%2]", "number panel: phone time and phone fee"},
    {W::kNetLine, "上网时间: %1 上网费用: %2元", "%1 [%2]", "number panel: net time and net fee"},
    {W::kLocalAddress, "本机: %1", "Local:%1", "speed panel: this end's address"},
    {W::kServerAddress, " 远端: %1", " Server:%1", "speed panel: the other end's address"},
    {W::kUpload, "上传:%1 KB/s", nullptr, "speed panel: upload speed"},
    {W::kDownload, "下载:%1 KB/s", nullptr, "speed panel: download speed"},
    {W::kVersion, "版本号: v%1", nullptr, "status line offline without any status: the version"},
    {W::kTitleSuffix, "(豪华)", nullptr, "after the title (Control_main key 0) where the code page is not 936"},
    {W::kStyle91, "月流量+日流量+次流量", nullptr, "caption of status style item Style91 (style 8)"},
    {W::kClientsOnline, "客户机在线数:", nullptr, "LAN server: clients online (+ number)"},
    {W::kClientsConnected, "客户机连接数:", nullptr, "LAN server: clients connected after one left (+ number)"},
    {W::kClientsTotal, "客户机总在线数:", nullptr, "LAN client: clients of the server (+ number)"},
    {W::kLanServerError, "Havrel客户机/服务器版!", nullptr, "LAN: the dial server socket failed"},
    {W::kLanConnecting, "正在连接拨号主服务器!", nullptr, "LAN client: connecting to the dial server"},
    {W::kLanConnected, "已经与拨号主服务器建立连接关系!", nullptr, "LAN client: connected to the dial server"},
    {W::kLanDisconnected, "已经与拨号主服务器脱离了连接关系!", nullptr, "LAN client: the dial server went away"},
    {W::kLanConnectFailed, "未能连接到拨号主服务器.", nullptr, "LAN client: the dial server cannot be reached"},
    {W::kLanPlanOvertime, "本次拨号不在服务器的限拨时段内,拨号被终止!", nullptr,
     "LAN client: the server's time windows stopped the dial"},
    {W::kLanOtherUser, "其他用户正在拨号!", nullptr, "LAN client: another user is dialling"},
    {W::kLanNoDialDevice, "没有发现任何拨号设备,不能拨号!", nullptr, "LAN client: dial without the dial server"},
    {W::kLanNotOnline, "现在没有连网!", nullptr, "LAN client: hang up without the dial server"},
    {W::kDialingNoExit, "你现在正在拨号，不能退出！", nullptr, "exit refused while dialling"},
    {W::kOk, "确认", nullptr, "exit dialog: OK button"},
    {W::kCancel, "取消", nullptr, "exit dialog: Cancel button"},
    {W::kJudgeCaption, "身份验证", "Verify Password!", "management password dialog: caption"},
    {W::kJudgePrompt, "请输入管理密码：", "Please input your manage password:", "management password dialog: prompt"},
    {W::kJudgeButton, "验证", "Go!", "management password dialog: button"},
    {W::kUserHint, "选择其他上网用户[同一拨号连接]", nullptr, "hint of the user name box"},
    {W::kPasswordHint, "输入上网密码", nullptr, "hint of the password box"},
    {W::kPopupCleanerHint, "IE过滤器!", "IE-Popup Cleaner!", "hint of button 5 (popup cleaner)"},
    {W::kSplashCaption, "正在启动Havrel-ADSL计时计费管理", "Starting...", "start-up splash: caption"},
    {W::kNewsCaption, "历史消息", nullptr, "news list: caption"},
    {W::kNewsTime, "时间", nullptr, "news list: time column"},
    {W::kNewsMessage, "信息内容", nullptr, "news list: message column"},
    {W::kClose, "关闭", nullptr, "news list and upgrade window: Close button"},
    {W::kNoNews, "没有新的消息!", nullptr, "news list without news"},
    {W::kUpgradeCaption, "软件升级", nullptr, "upgrade window: caption"},
    {W::kUpgradeChecking, "正在检测升级情况……", nullptr, "upgrade window: checking"},
    {W::kUpgradeNext, "下一步", nullptr, "upgrade window: Next button"},
    {W::kUpgradeUpToDate, "你现在使用的这个版本是最新版，无须升级！", nullptr, "upgrade window: no newer version"},
    {W::kUpgradeFailed, "出现意外情况，升级被中止！", nullptr, "upgrade window: the check or download failed"},
    {W::kUpgradeOpenPage, "打开网页", nullptr, "upgrade window: opens the page of the new version"},
    {W::kUpgradeCancel, "取消升级", nullptr, "upgrade window: Cancel button"},
    {W::kUpgradeAnnounced, "新版本 %1 已经发布。请使用系统的软件包管理器安装。", nullptr,
     "upgrade window: a new version is out (%1 its number); installing is the package manager's job"},
    {W::kUpgradeBadSignature, "新版本公告的数字签名校验失败，已忽略！", nullptr,
     "upgrade window: the announcement is not signed by the maker and is ignored"},
    {W::kReasonJoiner, "、", nullptr, "between the plan limits named by the dial check"},
    {W::kNoPlanLimit, "未设置计划限制", nullptr,
     "status styles 2 to 4 when neither of their plan limits is switched on"},
}};

// Walks all kWordCount entries and fails at the first one whose key is not its position plus one.
// For example, swapping the kStyle2 and kStyle3 rows puts key 4 at position 2, and the check fails
// there.
constexpr bool entriesInKeyOrder() {
  for (int i = 0; i < kWordCount; ++i)
    if (static_cast<int>(kEntries[static_cast<std::size_t>(i)].word) != i + 1) return false;
  return true;
}
// The array has exactly kWordCount slots and each must hold its own key, so a missing, repeated or
// misplaced text cannot compile.
static_assert(entriesInKeyOrder(), "every text in key order, once");

const char* designText(const WordEntry& entry, bool chinese) {
  // Under code page 936, or for a text with only one form, the Chinese text is used. Otherwise the
  // other form is used: kJudgeButton gives "Go!" outside 936, while kUpload gives its single
  // pattern everywhere.
  return chinese || !entry.other ? entry.chinese : entry.other;
}

// Where a text has a form of its own for code page 936, that form is
// used there; the language file gives the text everywhere else.
std::string resolve(const WordEntry& entry, const core::TLanguage* lang, bool chinese) {
  // For a two-form text under 936 the language file is never read, so its key only ever supplies
  // the non-936 form.
  if (!lang || (entry.other && chinese)) return designText(entry, chinese);
  // The key number is the enum value, and the design text for this code page is passed as the
  // third argument.
  return lang->Text(kWordsSection, static_cast<int>(entry.word), designText(entry, chinese));
}

}  // namespace

// Gives callers the table itself, in key order.
const std::array<WordEntry, kWordCount>& WordEntries() { return kEntries; }

DisplayWords::DisplayWords(bool chinese) {
  // Uses no language file, so every slot holds the design text for the code page.
  for (std::size_t i = 0; i < kEntries.size(); ++i) texts_[i] = designText(kEntries[i], chinese);
}

DisplayWords::DisplayWords(const core::TLanguage& lang, bool chinese) {
  // Resolution happens once here, so each later operator[] is a plain array lookup with no file
  // access.
  for (std::size_t i = 0; i < kEntries.size(); ++i) texts_[i] = resolve(kEntries[i], &lang, chinese);
}

std::string WordText(const core::TLanguage* lang, Word w, bool chinese) {
  // w must be one of the enum's keys, 1 to kWordCount, because it indexes the table directly.
  return resolve(kEntries[static_cast<std::size_t>(w) - 1], lang, chinese);
}

std::string DisplayWords::operator()(Word w, std::initializer_list<std::string_view> args) const {
  // The pattern comes from this object, so a translation that moves "%1" or "%2" gets its figures
  // in its own order.
  return FillPattern((*this)[w], args);
}

DisplayWords CurrentWords() {
  // A fresh TLanguage is loaded on every call and dropped on return; the DisplayWords keeps only
  // string copies of its texts.
  core::TLanguage lang;
  lang.LoadCurrent("Chinese(GB-T)");
  // The code page choice comes from core::ChineseTexts(), so these texts follow the same 936 rule
  // as the tick's texts.
  return DisplayWords(lang, core::ChineseTexts());
}

std::string FillPattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  // Sixteen extra characters per argument is only a guess at the size, made to save regrowth;
  // longer arguments still fit.
  out.reserve(pattern.size() + 16 * args.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Only '%' followed by a digit from 1 to 9 is a placeholder. "%0", "%%" and a trailing '%' are
    // copied as they stand, and "%10" reads as argument 1 followed by "0".
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      // With "%1 [%2]" and {"01:02:03", "1.50"}, the output is "01:02:03 [1.50]". With a single
      // argument, "%2" adds nothing.
      if (n < args.size()) out += *(args.begin() + n);
      // Steps past the digit as well, so an argument that was just appended is never scanned again
      // for placeholders.
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace tarrivo::monitor
