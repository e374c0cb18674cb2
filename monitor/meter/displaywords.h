#pragma once
// The monitor's own texts beyond the numbered keys of "Tips_main" and
// "Tips_Message": status lines, panel labels, LAN notices, dialog buttons.
// Each has a key of the language files' section "Tips_Monitor"; its text in
// the Chinese file is the built-in text, the English file translates it.
//
// A language file that lacks a key leaves the built-in text. Where the
// design gives a text in two forms, a Chinese one for ANSI code page 936
// and another for the rest, the Chinese form stays under 936 and the key
// gives the other form (the built-in one in the Chinese file, a translation in
// the English one).
//
// Texts with figures are patterns: "%1", "%2" ... stand for the figures, so
// that a translation may put them where its language wants them.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarrivo::core {
class TLanguage;
}

namespace tarrivo::monitor {

inline constexpr const char* kWordsSection = "Tips_Monitor";

// The texts, by their key in "Tips_Monitor".
enum class Word : int {
  kStyle0 = 1,  // status styles 0 to 8 (StatusLineFor)
  kStyle1,
  kStyle2,
  kStyle3,
  kStyle4,
  kStyle5,
  kStyle6,
  kStyle7,
  kStyle8,
  kNoStream,       // 10 status after 60 seconds without traffic
  kTotalTraffic,   // tray tip: the month traffic of every account
  kLastDial,       // last-dial status: end of the last connection | connections today |
  kLastWord,       // taken out of the last-dial status on a short mini bar
  kTodayLong,      // "connections today" of the last-dial status
  kTodayShort,     // its short form on a one-line mini bar
  kNotConnected,   // mini bar without a last-dial status
  kLocalIpIs,      // two-line mini bar offline: this machine's address
  kOneLineOnline,  // one-line mini bar online: connection time, month time
  kPhoneLine,      // number panel: phone time and fee
  kNetLine,        // 20 number panel: net time and fee
  kLocalAddress,   // speed panel: this end's address
  kServerAddress,  // speed panel: the other end's address
  kUpload,         // speed panel: upload speed
  kDownload,       // speed panel: download speed
  kVersion,        // number panel offline without a status: the version
  kTitleSuffix,    // after the title from "Control_main" key 0
  kStyle91,        // caption of the status style item Style91
  kClientsOnline,  // LAN server: clients online
  kClientsConnected,
  kClientsTotal,  // 30 LAN client: clients of the server
  kLanServerError,
  kLanConnecting,
  kLanConnected,
  kLanDisconnected,
  kLanConnectFailed,
  kLanPlanOvertime,  // LAN client: the server's plan stopped the dial
  kLanOtherUser,     // LAN: another user dials
  kLanNoDialDevice,  // LAN client: the server cannot dial
  kLanNotOnline,     // LAN client: nothing to hang up
  kDialingNoExit,    // 40 exit refused while dialling
  kOk,
  kCancel,
  kJudgeCaption,  // management password dialog
  kJudgePrompt,
  kJudgeButton,
  kUserHint,          // hint of the user name box
  kPasswordHint,      // hint of the password box
  kPopupCleanerHint,  // hint of button 5
  kSplashCaption,
  kNewsCaption,  // 50 news list window
  kNewsTime,
  kNewsMessage,
  kClose,
  kNoNews,
  kUpgradeCaption,  // upgrade window
  kUpgradeChecking,
  kUpgradeNext,
  kUpgradeUpToDate,
  kUpgradeFailed,
  kUpgradeOpenPage,  // 60
  kUpgradeCancel,
  kUpgradeAnnounced,
  kUpgradeBadSignature,
  kReasonJoiner,  // between the plan limits a dial check names
  kNoPlanLimit,   // status styles 2 to 4 when neither of their limits is on
  kLast = kNoPlanLimit,
};

inline constexpr int kWordCount = static_cast<int>(Word::kLast);

struct WordEntry {
  Word word;
  const char* chinese;  // the built-in text (under code page 936 where `other` is set)
  const char* other;    // the built-in form where the code page is not 936 (the key's text); null: none
  const char* role;
};

// Every text with its design form, in key order.
const std::array<WordEntry, kWordCount>& WordEntries();

// The texts of one language file (or of none), resolved once.
class DisplayWords {
 public:
  // The built-in texts for the code page (936: `chinese`).
  DisplayWords() : DisplayWords(true) {}
  explicit DisplayWords(bool chinese);
  // The texts of `lang`; keys it lacks keep the built-in text.
  DisplayWords(const core::TLanguage& lang, bool chinese);

  const std::string& operator[](Word w) const { return texts_[static_cast<std::size_t>(w) - 1]; }
  // The pattern of `w` with its "%1", "%2" ... replaced by `args`.
  std::string operator()(Word w, std::initializer_list<std::string_view> args) const;

  bool operator==(const DisplayWords&) const = default;

 private:
  std::array<std::string, kWordCount> texts_;
};

// One text of `lang` (null: no language file).
std::string WordText(const core::TLanguage* lang, Word w, bool chinese);

// The texts of the current language file and code page (for windows that
// open seldom and read them when they open).
DisplayWords CurrentWords();

// `pattern` with "%1" ... "%9" replaced by `args` in one pass (an argument
// that holds "%2" stays as it is); a "%n" without an argument is removed.
std::string FillPattern(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace tarrivo::monitor
