// The rules of the link list: which links count, how texts become cells,
// the file names made from addresses, and one row per address.

#include <gtest/gtest.h>

#include "netclient/linkrules.h"

namespace tarrivo::catcher {
namespace {

// kept is the address after surrounding spaces and inner tab, CR and LF are removed. javascript:,
// mailto: and data: addresses are refused in any case and after leading spaces or control
// characters. ftp is kept.
TEST(LinkRules, AcceptedAddresses) {
  struct Case {
    QString href;
    QString kept;  // empty: not taken
  };
  const Case cases[] = {
      {"http://127.0.0.1/a.html", "http://127.0.0.1/a.html"},
      {"  https://example.test/x  ", "https://example.test/x"},
      {"http://ex\tample.test/\na\rb", "http://example.test/ab"},
      {"javascript:alert(1)", ""},
      {"  JavaScript:void(0)", ""},
      {"mailto:someone@example.test", ""},
      {"MAILTO:x", ""},
      {"data:text/html,<b>x</b>", ""},
      {"\x01\x02 data:text/plain,x", ""},
      {"", ""},
      {"\t\n", ""},
      {"ftp://files.example.test/a.zip", "ftp://files.example.test/a.zip"},
      {"http://x.test/" + QString(kMaxAddressLength, 'a'), ""},
      {QStringLiteral("http://x.test/%1").arg(QString(kMaxAddressLength - 14, 'a')),
       QStringLiteral("http://x.test/%1").arg(QString(kMaxAddressLength - 14, 'a'))},
  };
  for (const auto& c : cases) EXPECT_EQ(AcceptedAddress(c.href), c.kept) << c.href.left(80).toStdString();
}

TEST(LinkRules, CellTexts) {
  // Each run of whitespace, control characters or a zero-width space becomes one space, and the
  // ends are trimmed.
  EXPECT_EQ(CleanCellText("  Home \t page\r\n\x01 next ", 100), "Home page next");
  EXPECT_EQ(CleanCellText("新闻\u200b中心", 100), "新闻 中心");
  EXPECT_EQ(CleanCellText(QString(2000, 'x'), 512).size(), 512);
  // A cut never leaves half a character.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  // The limit 6 would fall between the emoji's two UTF-16 units, so the whole emoji goes and
  // "aaaaa" (5 units) is left.
  const QString cut = CleanCellText(QString(5, 'a') + emoji, 6);
  EXPECT_EQ(cut, "aaaaa");
  EXPECT_EQ(CleanCellText("", 10), "");
}

TEST(LinkRules, FileTypesOfRows) {
  EXPECT_EQ(FileTypeOf("a.b.htm"), ".htm");
  EXPECT_EQ(FileTypeOf(QStringLiteral("新闻.HTML")), ".HTML");
  EXPECT_EQ(FileTypeOf("noext"), "");
}

TEST(LinkCollector, OneRowPerAddressWithTheFirstPagesTitle) {
  LinkCollector c;
  c.addPage({"First page",
             {{"http://127.0.0.1/shared.html", "Shared"},
              {"http://127.0.0.1/a.zip", "Archive"},
              {"javascript:go()", "Script"},
              {"mailto:x@y.test", "Mail"},
              {"http://127.0.0.1/a.zip", "Again"}},
             {}});
  c.addPage(
      {"Second page", {{"http://127.0.0.1/b.gif", "Picture"}, {"http://127.0.0.1/shared.html", "Shared too"}}, {}});
  c.addPage({"Only scripts", {{"javascript:x()", "x"}}, {}});
  ASSERT_EQ(c.rows().size(), 3);
  EXPECT_EQ(c.rows()[0].title, "First page");
  EXPECT_EQ(c.rows()[0].text, "Shared");
  EXPECT_EQ(c.rows()[0].fileName, "shared.html");
  EXPECT_EQ(c.rows()[1].address, "http://127.0.0.1/a.zip");
  EXPECT_EQ(c.rows()[1].text, "Archive");
  EXPECT_EQ(c.rows()[2].title, "Second page");
  EXPECT_EQ(c.rows()[2].address, "http://127.0.0.1/b.gif");
  // A page without any link that counts lists no title.
  EXPECT_EQ(c.titles(), QStringList({"First page", "Second page"}));
  EXPECT_EQ(c.types(), QStringList({".html", ".zip", ".gif"}));
}

// kMaxLinksPerPage + 50 links are given, and only the first kMaxLinksPerPage are kept, ending at
// p(kMaxLinksPerPage-1). The 3000-character title and the 5000-character texts come out at
// kMaxTitleLength and kMaxLinkTextLength.
TEST(LinkCollector, APageGivesAtMostItsShareOfLinks) {
  PageLinks page{QString(3000, 'T'), {}, {}};
  for (int i = 0; i < kMaxLinksPerPage + 50; ++i)
    page.links.append({QStringLiteral("http://127.0.0.1/p%1.htm").arg(i), QString(5000, 'x')});
  LinkCollector c;
  c.addPage(page);
  ASSERT_EQ(c.rows().size(), kMaxLinksPerPage);
  EXPECT_EQ(c.rows().back().address, QStringLiteral("http://127.0.0.1/p%1.htm").arg(kMaxLinksPerPage - 1));
  EXPECT_EQ(c.rows().front().title.size(), kMaxTitleLength);
  EXPECT_EQ(c.rows().front().text.size(), kMaxLinkTextLength);
}

}  // namespace
}  // namespace tarrivo::catcher
