#include "core/formats/favexport.h"

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::core {
namespace {

namespace fs = std::filesystem;
using FavExportTest = tarrivo::testing::TarrivoTest;

// Every file below `root`, as a path relative to it; none may lie outside.
std::vector<std::string> filesBelow(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<TBookmark> kHostile = {
    {"http://", "a.org/1", "..", "Dots"},
    {"http://", "a.org/2", "/", "Slash"},
    {"http://", "a.org/3", "C:\\x", "Drive"},
    {"http://", "a.org/4", "", "Empty"},
    {"http://", "a.org/5", "../../etc", "../../passwd"},
    {"https://", "a.org/6?q=<b>&x=\"1\"", "<新闻> & \"more\"", "Tom's <i>page</i>"},
    {"http://", "a.org/7", "only a category", "-"},
};

TEST_F(FavExportTest, ShortcutsStayInsideTheTargetForHostileNames) {
  const std::string outer = env.path("fav");
  const std::string target = env.path("fav/Favorites");
  fs::create_directories(target);
  const FavouriteExport result = ExportFavouriteFiles(kHostile, target);
  EXPECT_EQ(result.written, 6);
  EXPECT_TRUE(result.failed.empty());
  // Nothing outside the target, and one file per bookmark with a page.
  const std::vector<std::string> all = filesBelow(outer);
  for (const auto& f : all) EXPECT_EQ(f.rfind("Favorites/", 0), 0u) << f;
  EXPECT_EQ(filesBelow(target).size(), 6u);
  EXPECT_FALSE(fs::exists(env.path("passwd.url")));
  const std::string dots = env.readFile("fav/Favorites/Dots.url");
  EXPECT_EQ(dots, "[InternetShortcut]\r\nURL=http://a.org/1\r\nModified=E0295D1AFD9FC101DE\r\n");
}

// A bookmark that cannot be written is reported and the others still go.
TEST_F(FavExportTest, AFailedShortcutIsReportedAndTheRestWritten) {
  env.writeFile("Favorites/blocked", "a file where the folder would go");
  const std::string target = env.path("Favorites");
  const FavouriteExport result =
      ExportFavouriteFiles({{"http://", "x.org", "blocked", "X"}, {"http://", "y.org", "k", "Y"}}, target);
  EXPECT_EQ(result.written, 1);
  EXPECT_EQ(result.failed, std::vector<std::string>{"x.org"});
  EXPECT_TRUE(env.exists("Favorites/k/Y.url"));
}

// The page imports: tags balance, every text is escaped, and the links and
// folders are the bookmarks'.
TEST_F(FavExportTest, BookmarksPageIsEscapedAndBalanced) {
  const std::string html = BookmarksHtml(kHostile);
  EXPECT_EQ(html.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", 0), 0u);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<DL>"), count("</DL>"));
  EXPECT_EQ(count("<A HREF="), 6u);
  EXPECT_EQ(count("</A>"), 6u);
  EXPECT_EQ(count("<H3>"), count("</H3>"));
  EXPECT_NE(
      html.find("<A HREF=\"https://a.org/6?q=&lt;b&gt;&amp;x=&quot;1&quot;\">Tom&#39;s &lt;i&gt;page&lt;/i&gt;</A>"),
      std::string::npos);
  EXPECT_NE(html.find("<H3>&lt;新闻&gt; &amp; &quot;more&quot;</H3>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_EQ(html.find("only a category"), std::string::npos);  // a category without pages has no folder
  // Every "<" starts one of the format's own tags.
  const std::regex tag(R"(<(/?(DL|DT|A|H1|H3|TITLE|META|p)\b|!DOCTYPE))");
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1))
    EXPECT_TRUE(std::regex_search(html.begin() + static_cast<long>(at), html.end(), tag,
                                  std::regex_constants::match_continuous))
        << html.substr(at, 20);
  const std::string path = env.path("bookmarks.html");
  ASSERT_TRUE(WriteBookmarksHtml(kHostile, path));
  EXPECT_EQ(env.readFile("bookmarks.html"), html);
}

}  // namespace
}  // namespace tarrivo::core
