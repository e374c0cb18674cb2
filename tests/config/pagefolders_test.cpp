// The configuration pages sit in folders below the window (config/<family>/)
// and reach it only through their host interface: no file of a page folder
// includes a file of the window's level (config/*.h) or names the window's
// class. The program's start (config/app/) is above the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace tarrivo::config {
namespace {

namespace fs = std::filesystem;

// What a line of a page folder's file must not hold: an include of a file
// right in config/, or the window's class.
bool reachesTheWindow(const std::string& line) {
  static const std::regex windowLevel(R"re(^\s*#\s*include\s*"config/[^/"]+")re");
  static const std::regex windowClass(R"(\bTFrmSetting\b)");
  return std::regex_search(line, windowLevel) || std::regex_search(line, windowClass);
}

TEST(ConfigPageFolders, ThePatternKnowsAnIncludeOfTheWindowsLevel) {
  for (const char* up :
       {"#include \"config/frmsetting.h\"", "  #  include \"config/toolboxentry.h\"", "void f(TFrmSetting& form);"})
    EXPECT_TRUE(reachesTheWindow(up)) << up;
  for (const char* fine : {"#include \"config/pages/pagehost.h\"", "#include \"config/tariff/tariffchart.h\"",
                           "#include \"core/accounts/planstore.h\"", "explicit TPlanPages(TPageHost& host);"})
    EXPECT_FALSE(reachesTheWindow(fine)) << fine;
}

TEST(ConfigPageFolders, NoPageIncludesTheWindow) {
  const fs::path config = fs::path(TARRIVO_SOURCE_DIR) / "config";
  int folders = 0;
  for (const auto& folder : fs::directory_iterator(config)) {
    if (!folder.is_directory() || folder.path().filename() == "app") continue;
    ++folders;
    for (const auto& e : fs::recursive_directory_iterator(folder.path())) {
      if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n)
        EXPECT_FALSE(reachesTheWindow(line))
            << fs::relative(e.path(), config).generic_string() << ":" << n << ": " << line;
    }
  }
  EXPECT_GT(folders, 0) << "the pages live in folders below config/";
}

}  // namespace
}  // namespace tarrivo::config
