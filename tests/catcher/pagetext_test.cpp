// The catcher's text unit: file names from addresses and link texts, the
// parts of an address, and saved pages turned into text.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "netclient/pagetext.h"

namespace tarrivo::catcher {
namespace {

using tarrivo::testing::TarrivoTest;

// A missing or empty last path segment gives index.htm, and a name without an extension gets .htm.
// A query makes the name from its own characters ("id=5" gives id5). Characters such as %, space,
// +, = and & are dropped, and .asp or an inner dot pattern is turned into an .htm name.
TEST(PageText, FileNamesFromAddresses) {
  struct Case {
    const char* address;
    const char* name;
  };
  const Case cases[] = {
      {"http://www.example.test/dir/", "index.htm"},
      {"http://www.example.test/a/page.asp?id=5", "id5.htm"},
      {"http://www.example.test/a/news.html", "news.html"},
      {"http://www.example.test/a/pic.GIF", "pic.GIF"},
      {"http://www.example.test", "index.htm"},
      {"www", "index.htm"},
      {"http://www.example.test/a/file", "file.htm"},
      {"http://www.example.test/a/file.", "file.htm"},
      {"http://www.example.test/a/new%20file.zip", "new20file.zip"},
      {"http://www.example.test/a/default.asp", "default.asp.htm"},
      {"http://www.example.test/a/x.html#top", "x.html#top.htm"},
      {"http://www.example.test/a/archive.tar.backup", "archive_tar_backup.htm"},
      {"https://www.example.test/a/b c+d=e&f_g.pdf", "bcdefg.pdf"},
      {"  HTTP://www.example.test/a/b.htm  ", "b.htm"},
      {"http://www.example.test/a/..", "..htm"},
      {"http://www.example.test/a/%2e%2e%2f", "2e2e2f.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeFileName(c.address), c.name) << c.address;
}

TEST(PageText, CleaningAndExtensions) {
  struct Case {
    const char* text;
    const char* fileName;  // CleanFileName
    const char* title;     // CleanTitle
  };
  const Case cases[] = {
      {"  a+b-c\\d/e:f*g?h\"i<j>k|l%m n=o_p&q  ", "abcdefghijklmnopq", "a+bcdefghijklm nop&q"},
      {"新闻 中心", "新闻中心", "新闻 中心"},
      {"", "", ""},
      {" \t ", "", ""},
      {"../..", "....", "...."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanFileName(c.text), c.fileName) << c.text;
    EXPECT_EQ(CleanTitle(c.text), c.title) << c.text;
  }
  // Only a dot in the last path segment counts, so "a.b/c" has no extension. The extension keeps
  // its case.
  EXPECT_EQ(ExtractFileExt("a.b.htm"), ".htm");
  EXPECT_EQ(ExtractFileExt("a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("noext"), "");
  EXPECT_EQ(ExtractFileExt("dir.d/x.Html"), ".Html");
}

TEST(PageText, AddressParts) {
  struct Case {
    const char* address;
    bool supported;
    bool secure;
    const char* host;
    const char* object;
  };
  // A missing scheme is read as http. The host keeps its port and the object keeps the query,
  // drops the fragment, and is "/" when empty. ftp, file and an empty host are marked unsupported
  // but still split. HostOf must agree with SplitAddress on every case.
  const Case cases[] = {
      {"http://127.0.0.1:8080/a/b.htm?x=1#top", true, false, "127.0.0.1:8080", "/a/b.htm?x=1"},
      {"HTTPS://example.test", true, true, "example.test", "/"},
      {"example.test/dir/", true, false, "example.test", "/dir/"},
      {"http://example.test?q", true, false, "example.test", "/?q"},
      {"ftp://files.example.test/a.zip", false, false, "files.example.test", "/a.zip"},
      {"file:///etc/passwd", false, false, "", "/etc/passwd"},
      {"http:///x", false, false, "", "/x"},
      {"", false, false, "", "/"},
  };
  for (const auto& c : cases) {
    const LinkAddress a = SplitAddress(c.address);
    EXPECT_EQ(a.supported, c.supported) << c.address;
    EXPECT_EQ(a.secure, c.secure) << c.address;
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.object, c.object) << c.address;
    EXPECT_EQ(HostOf(c.address), c.host) << c.address;
  }
}

TEST(PageText, LoopbackHosts) {
  for (const char* host : {"127.0.0.1", "127.0.0.1:8080", "localhost", "LOCALHOST:80", "127.1.2.3", "[::1]:80"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"", "127.0.0.1.example.test", "128.0.0.1", "127..0.1", "127.0.0.", "[::2]", "example.test"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(PageText, SaveNamesFromLinkTexts) {
  struct Case {
    const char* fileName;
    const char* linkText;
    const char* name;
    bool appendIndex;
  };
  // The link text, cleaned, becomes the base name and keeps the address file's extension. A text
  // that cleans to nothing falls back to the file name. With no file name, appendIndex comes back
  // true and the result is index.htm or text plus ".htm". A text already ending in the extension,
  // compared without case, does not get it twice.
  const Case cases[] = {
      {"a.html", "News", "News.html", false},
      {"a.html", "", "a.html", false},
      {"", "", "index.htm", true},
      {"  ", "Home", "Home.htm", true},
      {"readme", "", "readme.htm", false},
      {"pic.gif", "图片: 新/闻", "图片 新闻.gif", false},
      {"a.html", "///", "a.html", false},
      {"a.html", "..", "...html", false},
      {"a.html", "_-=", "a.html", false},
      // A text that already ends in the extension keeps one.
      {"tool.zip", "tool.zip", "tool.zip", false},
      {"report.txt", "Report.TXT", "Report.TXT", false},
      {"a.zip", "the zip", "the zip.zip", false},
      {"b.zip", ".zip", ".zip.zip", false},
  };
  for (const auto& c : cases) {
    // appendIndex starts opposite to the expected value, so each case proves SaveFileName wrote
    // it.
    bool appendIndex = !c.appendIndex;
    EXPECT_EQ(SaveFileName(c.fileName, c.linkText, &appendIndex), c.name) << c.fileName << " " << c.linkText;
    EXPECT_EQ(appendIndex, c.appendIndex) << c.fileName;
  }
}

TEST(PageText, NumberedNamesStayInsideTheFolder) {
  struct Case {
    std::string name;
    int number;
    std::string result;
  };
  // The number goes before the extension and 0 adds none. Path parts are removed down to the last
  // one, so "../../etc/passwd" gives passwd and ".." gives "". A run of control characters and ":"
  // becomes one "_".
  const Case cases[] = {
      {"News.htm", 0, "News.htm"},
      {"News.htm", 1, "News1.htm"},
      {"News.htm", 12, "News12.htm"},
      {"v1.2 notes.htm", 1, "v11.htm"},
      {"readme", 2, "readme2"},
      {"../../etc/passwd", 0, "passwd"},
      {"..", 0, ""},
      {"...htm", 0, "...htm"},
      {"a\x01\x02:b.htm", 0, "a_b.htm"},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedFileName(c.name, c.number), c.result) << c.name << " " << c.number;

  // A very long name keeps its extension and number within 255 bytes and
  // never cuts a character in half.
  std::string longName;
  // 200 three-byte UTF-8 characters make 600 bytes, so the base must be cut. For n = 12345 the
  // tail is "12345.html" and the rest must be a multiple of 3 bytes, that is whole characters.
  for (int i = 0; i < 200; ++i) longName += "新";
  for (const int n : {0, 7, 12345}) {
    const std::string name = NumberedFileName(longName + ".html", n);
    EXPECT_LE(name.size(), 255u);
    const std::string tail = (n ? std::to_string(n) : std::string()) + ".html";
    ASSERT_GE(name.size(), tail.size());
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
    EXPECT_EQ((name.size() - tail.size()) % 3, 0u) << name;
  }
  // With a 400-byte extension the result still begins "a3.", so it is the extension that is
  // shortened.
  const std::string longExt = NumberedFileName("a." + std::string(400, 'x'), 3);
  EXPECT_LE(longExt.size(), 255u);
  EXPECT_EQ(longExt.substr(0, 3), "a3.");
}

TEST(PageText, StripHtmlLine) {
  struct Case {
    const char* line;
    bool inBlockBefore;
    const char* text;
    bool inBlockAfter;
  };
  // inBlock carries an open style or script block from one line to the next. Text up to a line's
  // first unmatched ">" is dropped, an unclosed "<" drops the rest of the line, and p and br give
  // CRLF. &nbsp, with or without ";" and in any case, becomes a space.
  const Case cases[] = {
      {"<b>Hello</b> world", false, "Hello world", false},
      {"a<p>b<BR>c<P class=x>d", false, "a\r\nb\r\ncd", false},
      {"x<style>p{}</style>y<SCRIPT>go()</script>z", false, "xyz", false},
      {"before<style type=css>", false, "before", true},
      {"p { color: red }", true, "", true},
      {"} </STYLE>after", true, "after", false},
      {"end</script><b>tail</b>", true, "tail", false},
      {"<script>var s='<style>';</script>text", false, "text", false},
      {"one<script>a</script>two<script>b", false, "onetwo", true},
      {"</style>x<style>y</style>z", false, "xz", false},
      {"dangling <a href=", false, "dangling ", false},
      {"gone> kept", false, " kept", false},
      {"a<b>c>d", false, "d", false},
      {"A&nbsp;B&NBSPC", false, "A B C", false},
      {"1 &gt; 0 &lt; 2 &quot;q&quot;", false, "1 ; 0  2 ;q;", false},
      {"&amp; stays", false, "&amp; stays", false},
      {"", false, "", false},
      {"", true, "", true},
  };
  for (const auto& c : cases) {
    bool inBlock = c.inBlockBefore;
    EXPECT_EQ(StripHtmlLine(c.line, inBlock), c.text) << c.line;
    EXPECT_EQ(inBlock, c.inBlockAfter) << c.line;
  }
}

TEST(PageText, HtmlToTextKeepsOneEmptyLineOfARun) {
  struct Case {
    const char* page;
    const char* text;
  };
  // Leading empty lines are dropped, a later run of blank or space-only lines becomes one empty
  // line, a lone CR ends a line, and every line ends in CRLF. A script left open swallows the
  // rest.
  const Case cases[] = {
      {"<html>\n<head><title>T</title>\n<style>\nbody{}\n</style></head>\n<body>\nOne\n\n\n  \nTwo\r\n</body>",
       "T\r\n\r\nOne\r\n\r\nTwo\r\n\r\n"},
      {"\n\n\nfirst\rsecond\r\n", "first\r\nsecond\r\n"},
      {"<script>\nx\n", ""},
      {"no end of line", "no end of line\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.page), c.text) << c.page;
}

class PageToTextTest : public TarrivoTest {};

TEST_F(PageToTextTest, TheTextReplacesThePageOnlyOnceWritten) {
  env.writeFile("dl/News.htm", "<p>Hello</p>\n<b>World</b>\n");
  const std::string page = env.path("dl/News.htm");
  // With removal asked, the text is written beside the page as .txt, the page is deleted and the
  // text's path is returned.
  EXPECT_EQ(PageToText(page, true), env.path("dl/News.txt"));
  EXPECT_FALSE(env.exists("dl/News.htm"));
  EXPECT_EQ(env.readFile("dl/News.txt"), "\r\nHello\r\nWorld\r\n");
}

TEST_F(PageToTextTest, OnlyPagesAreConvertedWhenTheyAreRemoved) {
  struct Case {
    const char* name;
    bool converted;
  };
  // With removal, only page extensions such as .HTML, .php3 and .cfm are converted. Any other file
  // is left in place and "" is returned.
  const Case cases[] = {{"a.HTML", true},     {"b.php3", true}, {"c.cfm", true}, {"d.gif", false},
                        {"e.htm.gif", false}, {"f.txt", false}, {"g", false}};
  for (const auto& c : cases) {
    const std::string rel = std::string("dl/") + c.name;
    env.writeFile(rel, "text");
    const std::string out = PageToText(env.path(rel), true);
    EXPECT_EQ(!out.empty(), c.converted) << c.name;
    EXPECT_EQ(env.exists(rel), !c.converted) << c.name;
  }
  // Kept pages convert when asked without removal.
  env.writeFile("dl/keep.gif", "<i>x</i>");
  // Without removal the extension is not checked, so keep.gif becomes keep.txt.
  EXPECT_EQ(PageToText(env.path("dl/keep.gif"), false), env.path("dl/keep.txt"));
  EXPECT_TRUE(env.exists("dl/keep.gif"));
}

TEST_F(PageToTextTest, TheExtensionComesOffTheEndOnly) {
  env.writeFile("dl/a.htm.b.htm", "x");
  EXPECT_EQ(PageToText(env.path("dl/a.htm.b.htm"), true), env.path("dl/a.htm.b.txt"));
}

TEST_F(PageToTextTest, AnExistingTextFileIsKept) {
  env.writeFile("dl/News.txt", "mine");
  env.writeFile("dl/News.htm", "theirs");
  // An existing News.txt is not overwritten: the text goes to News1.txt.
  EXPECT_EQ(PageToText(env.path("dl/News.htm"), true), env.path("dl/News1.txt"));
  EXPECT_EQ(env.readFile("dl/News.txt"), "mine");
  EXPECT_EQ(env.readFile("dl/News1.txt"), "theirs\r\n");
}

TEST_F(PageToTextTest, APageWhoseTextIsCutShortStays) {
  // A file size limit makes the text's writing fail half-way (a full disk).
  env.writeFile("dl/big.htm", std::string(200000, 'x') + "\n");
  // A 1000-byte file size limit makes writing the roughly 200000-byte text fail. SIGXFSZ is
  // ignored so the process gets a write error instead of being killed. The old limit and handler
  // are put back before the checks.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string out = PageToText(env.path("dl/big.htm"), true);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(env.exists("dl/big.htm"));
  EXPECT_FALSE(env.exists("dl/big.txt"));
}

TEST_F(PageToTextTest, APageWhoseTextCannotBeWrittenStays) {
  EXPECT_EQ(PageToText(env.path("missing.htm"), true), "");
  env.writeFile("ro/p.htm", "<b>x</b>");
  const std::string dir = env.path("ro");
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  // If the process can still write to a 0555 folder, permissions cannot make the write fail, so
  // the test is skipped.
  if (access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_EQ(PageToText(env.path("ro/p.htm"), true), "");
  EXPECT_TRUE(env.exists("ro/p.htm"));
  // Write rights are put back so the folder can be removed.
  chmod(dir.c_str(), 0755);
}

}  // namespace
}  // namespace tarrivo::catcher
