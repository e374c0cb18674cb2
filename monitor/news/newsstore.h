#pragma once
// The local news store "tmp\news.ini": section `news` holds one key per item
// received (the item's key, a date-time text, = its text) and `common`/`Lasted`
// the key of the last new item. It only grows.

#include <string>
#include <vector>

namespace tarrivo::monitor {

inline constexpr const char* kNewsIni = "tmp\\news.ini";

struct NewsItem {
  std::string key;   // everything before the first "-", trimmed
  std::string text;  // after the first "-", up to the first "|||"
};

// Splits the line of the news file. Without any "-" the key is empty (no item).
NewsItem SplitNewsLine(const std::string& line);

// Stores an item that is not in the store yet and makes it the last one;
// true when it was new and is now stored. An item with an empty key, or a
// key the store cannot hold, is not stored.
bool StoreNewsItem(const NewsItem& item);

// The text to show for the message "news arrived": the text of `Lasted`,
// "" when there is none.
std::string LatestNewsText();

// The items with a text, sorted by key (the news history list).
std::vector<NewsItem> NewsHistory();

}  // namespace tarrivo::monitor
