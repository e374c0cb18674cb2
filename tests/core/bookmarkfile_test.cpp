/*
 * Tests the fixed-size bookmark and category records, where each field is a length byte followed
 * by its text. Long texts are cut to fit their fields under a GBK code page. Damaged records are
 * counted and skipped. Saving favourites writes the bookmark and category files only when they
 * changed or are missing, and names each file it could not write. The field and record helpers
 * build records by hand, so a test can set single bytes wrong.
 */
#include "core/formats/bookmarkfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "fixtures/testenv.h"
#include "platform/services.h"

namespace tarrivo::core {
namespace {

using BookmarkFileTest = tarrivo::testing::TarrivoTest;

// Builds a field of size bytes: a length byte, then the text, zero-padded. Passing a separate
// length lets a test claim more bytes than the field holds.
std::string field(std::string_view text, std::size_t size, int length = -1) {
  std::string f(size, '\0');
  f[0] = static_cast<char>(length < 0 ? static_cast<int>(text.size()) : length);
  f.replace(1, text.size(), text);
  return f;
}

std::string record(std::string_view protocol, std::string_view address, std::string_view category,
                   std::string_view title) {
  // A record is protocol 11, address 101, a 21-byte gap, category 51 and title 101 bytes: 285 in
  // all. The gap is filled with 0x7f here while the encoder writes zeros, so decoding must ignore
  // it.
  return field(protocol, 11) + field(address, 101) + std::string(21, '\x7f') + field(category, 51) + field(title, 101);
}

TEST_F(BookmarkFileTest, RecordsRoundTripWithFieldsAtTheirOffsets) {
  // The code page is taken from TARRIVO_ACP and only picked up after resetServices.
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  const std::vector<TBookmark> rows = {
      {"http://", "www.example.com/a?b=1", "新闻", "例子"},
      {"ftp://", "ftp.example.org", "", "-"},
  };
  const std::string bytes = EncodeBookmarks(rows);
  ASSERT_EQ(bytes.size(), 2 * kBookmarkRecordSize);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x07http://"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 21);
  EXPECT_EQ(bytes.substr(112, 21), std::string(21, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(bytes[133]), 4);  // two GBK characters
  EXPECT_EQ(static_cast<unsigned char>(bytes[184]), 4);
  const TBookmarkList back = DecodeBookmarks(bytes);
  EXPECT_FALSE(back.damaged());
  EXPECT_EQ(back.rows, rows);
  EXPECT_TRUE(BookmarkHasPage(back.rows[0]));
  EXPECT_FALSE(BookmarkHasPage(back.rows[1]));
  EXPECT_EQ(BookmarkURL(back.rows[0]), "http://www.example.com/a?b=1");
  EXPECT_EQ(BookmarkURL({"", "x.org", "", "t"}), "http://x.org");
}

TEST_F(BookmarkFileTest, LongTextsAreCutWithoutSplittingACharacter) {
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  TBookmark wide{"https://www.x/", std::string(150, 'a'), "", "标"};
  for (int i = 0; i < 30; ++i) wide.category += "类";  // 60 GBK bytes
  const TBookmarkList back = DecodeBookmarks(EncodeBookmarks({wide}));
  ASSERT_EQ(back.rows.size(), 1u);
  // Each field keeps one byte fewer than its size: 10 bytes of protocol, 100 of address and 50 of
  // category, which is 25 two-byte characters.
  EXPECT_EQ(back.rows[0].protocol, "https://ww");
  EXPECT_EQ(back.rows[0].address, std::string(100, 'a'));
  std::string want;
  for (int i = 0; i < 25; ++i) want += "类";
  EXPECT_EQ(back.rows[0].category, want);
}

TEST_F(BookmarkFileTest, DamagedRecordsAreSkippedAndGoodOnesKept) {
  const std::string good = record("http://", "a.org", "k", "A");
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t rows, bad, tail;
  };
  // rows, bad and tail are the kept records, the refused records, and the leftover bytes shorter
  // than a record (284 is one byte short). A length byte larger than the field's room, or a
  // control byte in a text, refuses only that record.
  const Case cases[] = {
      {"empty", "", 0, 0, 0},
      {"short tail only", good.substr(0, 100), 0, 0, 100},
      {"good then short tail", good + good.substr(0, 284), 1, 0, 284},
      {"protocol length beyond its field", field("http://", 11, 11) + good.substr(11) + good, 1, 1, 0},
      {"address length 255", good.substr(0, 11) + field("a", 101, 255) + good.substr(112), 0, 1, 0},
      {"category length beyond", good.substr(0, 133) + field("k", 51, 51) + good.substr(184), 0, 1, 0},
      {"title length beyond", good.substr(0, 184) + field("A", 101, 101), 0, 1, 0},
      {"control byte in the title", good + record("http://", "b.org", "k", "A\nB"), 1, 1, 0},
  };
  for (const auto& c : cases) {
    const TBookmarkList list = DecodeBookmarks(c.bytes);
    EXPECT_EQ(list.rows.size(), c.rows) << c.name;
    EXPECT_EQ(list.badRecords, c.bad) << c.name;
    EXPECT_EQ(list.tailBytes, c.tail) << c.name;
    // damaged() is true exactly when something was refused or left over, and the damage text is
    // empty exactly when it is not.
    EXPECT_EQ(list.damaged(), c.bad + c.tail != 0) << c.name;
    EXPECT_EQ(BookmarkDamageText(list).empty(), !list.damaged()) << c.name;
  }
}

TEST_F(BookmarkFileTest, CategoryFileHoldsTheDistinctCategoriesSortedWithoutCase) {
  const std::vector<TBookmark> rows = {
      {"http://", "a", "news", "A"}, {"http://", "b", "Bank", "B"}, {"http://", "c", " News ", "-"},
      {"http://", "d", "apps", "D"}, {"http://", "e", "", "E"},
  };
  // Categories are compared trimmed and without case, so " News " joins "news" and the first
  // spelling stays. They also sort without case, with the empty category first.
  EXPECT_EQ(DistinctCategories(rows), (std::vector<std::string>{"", "apps", "Bank", "news"}));
  ASSERT_TRUE(WriteBookmarkFiles(rows));
  EXPECT_EQ(env.readFile("URL/hisurl.his").size(), rows.size() * kBookmarkRecordSize);
  const TCategoryList kinds = ReadCategoryFile();
  ASSERT_TRUE(kinds.readable);
  EXPECT_EQ(kinds.names, DistinctCategories(rows));
  EXPECT_EQ(env.readFile("URL/urlkind.knd").size(), 4 * kCategoryRecordSize);
  EXPECT_EQ(ReadBookmarkFile().rows, rows);
  // A category record with a length beyond its field is skipped.
  const TCategoryList bad = DecodeCategories(field("x", 51, 60) + field("ok", 51) + "zz");
  EXPECT_EQ(bad.names, std::vector<std::string>{"ok"});
  EXPECT_EQ(bad.badRecords, 1u);
  EXPECT_EQ(bad.tailBytes, 2u);
}

TEST_F(BookmarkFileTest, AMissingFileIsUnreadableAndAFolderSpelledOtherwiseIsFound) {
  EXPECT_FALSE(ReadBookmarkFile().readable);
  // Folder and file are spelled in a different case and are still found.
  env.writeFile("url/HisUrl.his", record("http://", "a.org", "k", "A"));
  const TBookmarkList list = ReadBookmarkFile();
  ASSERT_TRUE(list.readable);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.rows[0].address, "a.org");
}

TFavourites everyKindOfRow() {
  return {{{"http://", "www.example.com/a?b=1", "新闻", "例子"},
           {"ftp://", "ftp.example.org", "tools", "Files"},
           {"", "", "empty", "-"},
           {"https://", "b.example.net", "", "No category"}}};
}

TEST_F(BookmarkFileTest, FavouritesSavedLoadBackTheSame) {
  setenv("TARRIVO_ACP", "936", 1);  // a code page that holds the Chinese texts
  platform::resetServices();
  const struct {
    const char* what;
    TFavourites favourites;
  } cases[] = {{"every kind of row", everyKindOfRow()}, {"no bookmarks", TFavourites()}};
  for (const auto& c : cases) {
    const TSaveStatus status = SaveFavourites(c.favourites);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.describe();
    EXPECT_EQ(LoadFavourites(), c.favourites) << c.what;
    EXPECT_EQ(ReadCategoryFile().names, DistinctCategories(c.favourites.bookmarks)) << c.what;
  }
}

TEST_F(BookmarkFileTest, FavouritesAgainstWhatWasLoadedAreWrittenOnlyWhenChangedOrMissing) {
  ASSERT_TRUE(SaveFavourites(everyKindOfRow()).ok());
  const TFavourites loaded = LoadFavourites();
  // The category file is overwritten with a marker so that any rewrite would show.
  env.writeFile("URL/urlkind.knd", "untouched");
  // Saved against what was loaded and unchanged, nothing is written, so the marker stays.
  ASSERT_TRUE(SaveFavourites(loaded, &loaded).ok());
  EXPECT_EQ(env.readFile("URL/urlkind.knd"), "untouched");
  TFavourites edited = loaded;
  edited.bookmarks.pop_back();
  ASSERT_TRUE(SaveFavourites(edited, &loaded).ok());
  EXPECT_EQ(ReadCategoryFile().names, DistinctCategories(edited.bookmarks));
  EXPECT_EQ(LoadFavourites(), edited);
  // Unchanged, but a file is missing: both are written again.
  std::remove(env.path("URL/urlkind.knd").c_str());
  ASSERT_TRUE(SaveFavourites(edited, &edited).ok());
  EXPECT_TRUE(ReadCategoryFile().readable);
}

TEST_F(BookmarkFileTest, EveryFavouritesFileThatCouldNotBeWrittenIsNamed) {
  const struct {
    const char* what;
    const char* blocker;  // a file whose place blocks a write
    std::vector<std::string> named;
  } cases[] = {
      {"a file where the folder goes", "URL", {"hisurl.his", "urlkind.knd"}},
      {"a folder where the category file goes", "URL/urlkind.knd/x", {"urlkind.knd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(env.path("URL"));
    env.writeFile(c.blocker, "in the way");
    const TSaveStatus status = SaveFavourites(everyKindOfRow());
    // A plain file named URL blocks both files, while a folder in the category file's place blocks
    // only that one. failed names them in that order.
    ASSERT_EQ(status.failed.size(), c.named.size()) << status.describe();
    for (std::size_t i = 0; i < c.named.size(); ++i)
      EXPECT_NE(status.failed[i].key.find(c.named[i]), std::string::npos) << status.describe();
  }
}

}  // namespace
}  // namespace tarrivo::core
