// The language files shipped in data/setting: both parse, and every key the
// monitor reads carries a text in both of them.

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "monitor/meter/displaywords.h"
#include "platform/ini.h"

namespace tarrivo::monitor {
namespace {

namespace fs = std::filesystem;

// One key a language file must supply: the section name and numeric key that are looked up, plus a
// role text that appears only in failure messages so a missing entry can be recognised.
struct KeyUse {
  const char* section;
  int key;
  const char* role;
};

// Every key that the monitor's design names, with the role its text plays.
const KeyUse kReferenced[] = {
    // Start-up and close.
    {"Tips_Message", 11, "Win32s message box text"},
    {"Tips_Message", 12, "Win32s message box caption"},
    {"Tips_Message", 153, "close refused while the record is written"},
    {"control_Exit", 0, "exit question"},
    {"control_Exit", 1, "exit password label"},
    {"control_Exit", 2, "exit dialog caption"},
    // The tick.
    {"Tips_Message", 2, "auto-run start failure"},
    {"Tips_Message", 31, "auto-run step failure"},
    {"Tips_Message", 32, "idle status, before the seconds"},
    {"Tips_Message", 33, "idle status, after the seconds"},
    {"Tips_Message", 34, "upload speed mark"},
    {"Tips_Message", 35, "download speed mark"},
    {"Tips_Message", 36, "reminder heading"},
    {"Tips_Message", 37, "reminder phone time"},
    {"Tips_Message", 38, "connected status / reminder net time"},
    {"Tips_Message", 39, "tray tip month fee"},
    {"Tips_Message", 40, "tray tip after the month fee"},
    {"Tips_Message", 41, "tray tip day fee"},
    {"Tips_Message", 42, "tray tip after the day fee"},
    {"Tips_Message", 48, "sent"},
    {"Tips_Message", 49, "received"},
    {"Tips_Message", 50, "tick failure"},
    {"Tips_main", 27, "outside the time-limited plan"},
    // Dialing.
    {"Tips_Message", 14, "dialing status"},
    {"Tips_Message", 18, "dialing banned"},
    {"Tips_Message", 19, "weekday not allowed, before the name"},
    {"Tips_Message", 20, "weekday not allowed, after the name"},
    {"Tips_Message", 21, "day fee used up"},
    {"Tips_Message", 22, "day time used up"},
    {"Tips_Message", 23, "month fee used up"},
    {"Tips_Message", 24, "joiner before the month time reason"},
    {"Tips_Message", 25, "month time used up"},
    {"Tips_Message", 26, "joiner of the two reasons"},
    {"Tips_Message", 27, "warned, dialing anyway"},
    {"Tips_Message", 28, "dial cancelled"},
    {"Tips_Message", 159, "connection fee used up"},
    {"Tips_Message", 160, "connection time used up"},
    {"Tips_main", 1, "Sunday"},
    {"Tips_main", 2, "Monday"},
    {"Tips_main", 3, "Tuesday"},
    {"Tips_main", 4, "Wednesday"},
    {"Tips_main", 5, "Thursday"},
    {"Tips_main", 6, "Friday"},
    {"Tips_main", 7, "Saturday"},
    {"Tips_main", 28, "already connected or dialing"},
    {"Tips_main", 30, "dial log start"},
    {"Tips_main", 31, "clock check: end of the last connection (format)"},
    {"Tips_main", 32, "clock check: now (format)"},
    {"Tips_main", 33, "clock check question"},
    {"Tips_main", 35, "no dial-up entry: create one?"},
    // Limits.
    {"Tips_Message", 1, "keep-alive notice"},
    {"Tips_Message", 15, "limit warning"},
    {"Tips_Message", 16, "hang-up at the end of the paid unit"},
    {"Tips_Message", 17, "limit hang-up"},
    {"Tips_Message", 43, "dialing banned hang-up"},
    {"Tips_Message", 46, "idle warning tip"},
    {"Tips_Message", 47, "idle hang-up"},
    {"Tips_main", 25, "delayed hang-up, before the countdown"},
    {"Tips_main", 26, "delayed hang-up, after the countdown"},
    // Records.
    {"Tips_Message", 97, "record file damaged"},
    {"Tips_Message", 136, "recovery question"},
    {"Tips_Message", 137, "recovery question"},
    {"Tips_Message", 138, "recovery question"},
    {"Tips_Message", 139, "recovery: start date"},
    {"Tips_Message", 140, "recovery: end date"},
    {"Tips_Message", 141, "recovery: dial time"},
    {"Tips_Message", 142, "recovery: hang-up time"},
    {"Tips_Message", 143, "recovery: online time"},
    {"Tips_Message", 144, "recovery: offline time"},
    {"Tips_Message", 145, "recovery: received"},
    {"Tips_Message", 146, "recovery: sent"},
    {"Tips_Message", 147, "recovery: line speed"},
    {"Tips_Message", 148, "recovery: account"},
    {"Tips_Message", 149, "recovery: server IP"},
    {"Tips_Message", 150, "recovery: local IP"},
    {"Tips_Message", 151, "recovery: closing"},
    {"Tips_Message", 152, "recovery caption"},
    // Parts 3.4, 3.5 as the monitor uses them.
    {"Tips_Message", 58, "month marker"},
    {"Tips_Message", 59, "day marker"},
    {"Tips_Message", 164, "phone settlement caption"},
    {"Tips_Message", 165, "phone settlement question"},
    // Tray.
    {"Tips_Message", 3, "tray tip before the version"},
    // Menus, buttons, tray menu, phone dialer.
    {"Tips_Message", 51, "phone dialer missing"},
    {"Tips_main", 8, "hint: history"},
    {"Tips_main", 9, "hint: dial"},
    {"Tips_main", 10, "hint: hang up"},
    {"Tips_main", 11, "editor"},
    {"Tips_main", 12, "hint: configuration"},
    {"Tips_main", 13, "hint: phone dialer"},
    {"Tips_main", 14, "hint: web page catcher"},
    {"Tips_main", 15, "hint: mail check"},
    {"Tips_main", 16, "hint: help"},
    {"Tips_main", 17, "hint: hide"},
    {"Tips_main", 18, "hint: mini bar"},
    {"Tips_main", 19, "hint: exit"},
    {"Tips_main", 20, "hint: menu"},
    {"Tips_main", 37, "tray: speed dial"},
    {"Tips_main", 38, "tray: redial"},
    {"Tips_main", 39, "tray: hang up"},
    {"Tips_main", 40, "tray: history"},
    {"Tips_main", 41, "tray: history view 1"},
    {"Tips_main", 42, "tray: history view 2"},
    {"Tips_main", 43, "tray: history view 3"},
    {"Tips_main", 44, "tray: history view 4"},
    {"Tips_main", 45, "tray: history view 5"},
    {"Tips_main", 46, "tray: history view 6"},
    {"Tips_main", 66, "tray: mail"},
    {"Tips_main", 67, "tray: new version"},
    {"Tips_main", 69, "tray: exit"},
    {"nbk_sys_step2", 7, "style 1"},
    {"nbk_sys_step2", 8, "style 2"},
    {"nbk_sys_step2", 9, "style 3"},
    {"nbk_sys_step2", 10, "style 4"},
    {"nbk_sys_step2", 11, "style 5"},
    {"nbk_sys_step2", 12, "style 6"},
    {"nbk_sys_step2", 183, "style 7"},
    {"nbk_sys_step2", 184, "style 8"},
};

// Paths point into the source tree named by TARRIVO_SOURCE_DIR, so every test here checks the
// files as they sit under data/setting.
std::string shipped(const std::string& name) { return std::string(TARRIVO_SOURCE_DIR) + "/data/setting/" + name; }

// Reads a whole file as raw bytes; binary mode leaves line endings untranslated, which the UTF-8
// round trip below relies on to compare the exact bytes.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each TEST_P of this fixture runs once per base name given in the instantiation below, "Chinese"
// and "English", and appends ".ln" to it.
class LanguageFilesTest : public tarrivo::testing::TarrivoTest, public ::testing::WithParamInterface<const char*> {};

// Checks structure before content: the file exists and loads, the sections the monitor reads are
// present, each section's keys are unique and numeric, and the bytes are valid UTF-8.
TEST_P(LanguageFilesTest, ParsesAsUtf8WithTheMonitorSections) {
  const std::string path = shipped(std::string(GetParam()) + ".ln");
  // Asserting existence first makes a missing file fail with its path rather than as a bare load
  // failure.
  ASSERT_TRUE(fs::exists(path)) << path;
  platform::IniFile ini;
  ASSERT_TRUE(ini.load(path));
  for (const char* section :
       {"Language", "Control_main", "nbk_sys_step2", "Tips_main", "Tips_Message", "pnl_ISP_Step4", "control_Exit"})
    EXPECT_TRUE(ini.hasSection(section)) << GetParam() << ": " << section;
  // Every key is a number and appears once per section: a second copy would
  // be silently ignored by the reader.
  for (const std::string& section : ini.sections()) {
    // Duplicates are caught per section: insert returns false in second when the key was already
    // seen, so "[Tips_main] 5" twice fails while 5 in two different sections passes.
    std::set<std::string> seen;
    for (const auto& [key, value] : ini.entries(section)) {
      EXPECT_TRUE(seen.insert(key).second) << GetParam() << ": [" << section << "] " << key << " twice";
      // The Language section is exempt from the numeric rule because its keys are names, such as
      // FontName and CharSet, read by the next test.
      if (section != "Language") {
        EXPECT_TRUE(std::regex_match(key, std::regex("[0-9]+"))) << section << "/" << key;
      }
    }
  }
  // Qt replaces invalid UTF-8 sequences with U+FFFD when decoding, so re-encoding yields bytes
  // that differ from the file whenever the file is not valid UTF-8.
  const std::string bytes = slurp(path);
  EXPECT_EQ(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString(), bytes)
      << "not valid UTF-8";
}

// Uses TLanguage, the reader the monitor itself uses, so a key counts as present only if Text
// returns a non-empty string for it.
TEST_P(LanguageFilesTest, EveryKeyTheMonitorReadsHasAText) {
  core::TLanguage lang;
  ASSERT_TRUE(lang.Load(shipped(std::string(GetParam()) + ".ln")));
  for (const KeyUse& k : kReferenced)
    EXPECT_FALSE(lang.Text(k.section, k.key).empty())
        << GetParam() << ": [" << k.section << "] " << k.key << " (" << k.role << ")";
  // Control_main keys 1 through 32 and pnl_ISP_Step4 keys 11 through 17 are checked as whole
  // ranges rather than listed one by one in kReferenced.
  for (int key = 1; key <= 32; ++key)
    EXPECT_FALSE(lang.Text("Control_main", key).empty()) << GetParam() << ": Control_main " << key;
  for (int key = 11; key <= 17; ++key)
    EXPECT_FALSE(lang.Text("pnl_ISP_Step4", key).empty()) << GetParam() << ": pnl_ISP_Step4 " << key;
  EXPECT_FALSE(lang.Text("language", "FontName").empty());
  // The default of -1 tells a missing CharSet apart from any value actually set; a file that
  // stored -1 would also fail here.
  EXPECT_NE(lang.Int("Language", "CharSet", -1), -1);
}

// Whatever numbered text the monitor's sources ask for must be shipped too.
TEST_P(LanguageFilesTest, EveryKeyInTheMonitorSourcesHasAText) {
  core::TLanguage lang;
  ASSERT_TRUE(lang.Load(shipped(std::string(GetParam()) + ".ln")));
  // \b keeps longer identifiers out: "MyLabel(3)" has no word boundary before "Label" and is not
  // matched, while "Label(3)" gives Tips_Message key 3.
  const std::regex label(R"(\bLabel\((\d+)\))");
  // TipsMain(n) and tip(n) both map to Tips_main key n; capture 1 holds the digits.
  const std::regex tips(R"(\b(?:TipsMain|tip)\((\d+)\))");
  // Here capture 1 is the section and capture 2 the key, so Text("Tips_main", 27) checks Tips_main
  // key 27; only the five listed sections are matched.
  const std::regex section(R"re(Text\("(Tips_main|Tips_Message|Control_main|pnl_ISP_Step4|control_Exit)",\s*(\d+))re");
  // Counts every match across all files, not only the failing ones, for the sanity check at the
  // end.
  int found = 0;
  for (const auto& e : fs::recursive_directory_iterator(std::string(TARRIVO_SOURCE_DIR) + "/monitor")) {
    if (e.path().extension() != ".cpp") continue;
    const std::string text = slurp(e.path());
    // With sec null the section comes from capture 1 of the match, otherwise sec is used; group
    // selects which capture holds the key digits.
    auto check = [&](const std::regex& re, const char* sec, int group) {
      for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        const std::string s = sec ? std::string(sec) : (*it)[1].str();
        const int key = std::stoi((*it)[group].str());
        ++found;
        EXPECT_FALSE(lang.Text(s, key).empty())
            << GetParam() << ": [" << s << "] " << key << " used in " << e.path().filename();
      }
    };
    check(label, "Tips_Message", 1);
    check(tips, "Tips_main", 1);
    check(section, nullptr, 2);
  }
  // Guards against the scan passing vacuously, for instance when the source directory yields no
  // .cpp files or the call patterns stop matching anything.
  EXPECT_GT(found, 20);
}

// The monitor's own texts: each has its key in both files; the Chinese file
// holds the built-in text (nothing changes in Chinese), the English file a
// translation without Chinese characters that keeps every figure.
TEST_P(LanguageFilesTest, EveryTextOfTheMonitorsOwnSectionIsShipped) {
  // The file is loaded twice: IniFile shows which keys are written in it, TLanguage returns the
  // texts as the monitor would get them.
  platform::IniFile ini;
  ASSERT_TRUE(ini.load(shipped(std::string(GetParam()) + ".ln")));
  core::TLanguage lang;
  ASSERT_TRUE(lang.Load(shipped(std::string(GetParam()) + ".ln")));
  const bool chinese = std::string(GetParam()) == "Chinese";
  // Placeholders %1 to %9 are collected in a multiset, so counts matter: "%1 of %1" and "%1"
  // differ, while reordered figures such as "%2 %1" and "%1 %2" compare equal.
  const std::regex figure("%[1-9]");
  auto figures = [&](const std::string& text) {
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), figure), end; it != end; ++it) found.insert(it->str());
    return found;
  };
  // The key of each entry is the numeric value of its word; the expected text is entry.other when
  // set, otherwise entry.chinese.
  for (const WordEntry& entry : WordEntries()) {
    const int key = static_cast<int>(entry.word);
    SCOPED_TRACE(std::string(GetParam()) + ": [" + kWordsSection + "] " + std::to_string(key) + " (" + entry.role +
                 ")");
    // Checks the key is written in the file itself, separately from Text returning something for
    // it.
    ASSERT_TRUE(ini.value(kWordsSection, std::to_string(key)).has_value());
    const std::string text = lang.Text(kWordsSection, key);
    EXPECT_FALSE(text.empty());
    // Both files must keep exactly the figures of the built-in text, so a translation cannot drop
    // or add a %n.
    EXPECT_EQ(figures(text), figures(entry.other ? entry.other : entry.chinese));
    if (chinese) {
      EXPECT_EQ(text, entry.other ? entry.other : entry.chinese);
    } else {
      const QString t = QString::fromStdString(text);
      // The text is decoded from UTF-8 and each UTF-16 unit is tested against U+2E80 through
      // U+9FFF, the CJK blocks; full-width punctuation such as U+FF0C lies outside that range and
      // is not caught.
      for (const QChar c : t) EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF) << text;
    }
  }
  // Nothing beyond the texts the monitor asks for.
  EXPECT_EQ(ini.keys(kWordsSection).size(), WordEntries().size());
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFilesTest, ::testing::Values("Chinese", "English"));

// The key list of the monitor's own section is documented.
TEST(LanguageKeysDoc, ListsEveryTextOfTheMonitorsOwnSection) {
  // Only the part of the document from the heading "## `section`" onward is searched, so a table
  // row that appears before that heading does not count.
  const std::string doc = slurp(std::string(TARRIVO_SOURCE_DIR) + "/docs/language-keys.md");
  const auto at = doc.find(std::string("## `") + kWordsSection + "`");
  ASSERT_NE(at, std::string::npos);
  const std::string part = doc.substr(at);
  for (const WordEntry& entry : WordEntries())
    EXPECT_NE(part.find("\n| " + std::to_string(static_cast<int>(entry.word)) + " |"), std::string::npos)
        << static_cast<int>(entry.word);
}

using LanguageIniTest = tarrivo::testing::TarrivoTest;

// Shipped without a choice: the first start takes the user's locale.
TEST_F(LanguageIniTest, NamesNoLanguageSoTheFirstStartTakesTheLocale) {
  // The default is empty too, so the check passes both when langset is absent and when it is
  // present but empty.
  EXPECT_EQ(platform::GetPrivateProfileStringA("Now", "langset", "", shipped("language.ini")), "");
}

// The two files offer texts for the same keys, so switching languages never
// turns a notice into an empty one.
TEST_F(LanguageIniTest, ChineseAndEnglishHaveTheSameKeys) {
  platform::IniFile zh, en;
  ASSERT_TRUE(zh.load(shipped("Chinese.ln")));
  ASSERT_TRUE(en.load(shipped("English.ln")));
  // Sections are taken from the Chinese file; a section missing in English yields an empty set b
  // and fails the comparison for that section.
  for (const std::string& section : zh.sections()) {
    std::set<std::string> a, b;
    for (const auto& kv : zh.entries(section)) a.insert(kv.first);
    for (const auto& kv : en.entries(section)) b.insert(kv.first);
    EXPECT_EQ(a, b) << section;
  }
}

}  // namespace
}  // namespace tarrivo::monitor
