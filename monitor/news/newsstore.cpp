/*
 * Keeps received news items in an INI file. SplitNewsLine turns a fetched line into a key and a
 * text, StoreNewsItem adds each key once and records it as the last, LatestNewsText reads that
 * last item back, and NewsHistory lists every stored item that has text, in key order.
 */
#include "monitor/news/newsstore.h"

#include <algorithm>

#include "core/text/pub.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace {
// The default returned for a missing key; getting it back means the key is not stored yet.
constexpr const char* kNotStored = "nonews";
}

NewsItem SplitNewsLine(const std::string& line) {
  NewsItem item;
  // Splits at the first dash: "k1 - hello|||x" gives key "k1" and text " hello".
  const auto dash = line.find('-');
  if (dash == std::string::npos) return item;
  item.key = core::Trim(line.substr(0, dash));
  std::string rest = line.substr(dash + 1);
  // Text from "|||" on is dropped; the text itself is not trimmed.
  if (const auto end = rest.find("|||"); end != std::string::npos) rest.resize(end);
  item.text = rest;
  return item;
}

bool StoreNewsItem(const NewsItem& item) {
  if (item.key.empty()) return false;
  const std::string file = platform::resolvePath(kNewsIni);
  // Creates the tmp directory before the INI file in it is written.
  platform::makeDirectories(platform::resolvePath("tmp"));
  // A key already present, whatever its text, is not stored again, so each item is announced once.
  if (platform::GetPrivateProfileStringA("news", item.key, kNotStored, file) != kNotStored) return false;
  if (!platform::WritePrivateProfileStringA("news", item.key, item.text, file)) return false;
  // Lasted is updated only after the text was written.
  return platform::WritePrivateProfileStringA("common", "Lasted", item.key, file);
}

std::string LatestNewsText() {
  const std::string file = platform::resolvePath(kNewsIni);
  const std::string key = platform::GetPrivateProfileStringA("common", "Lasted", "", file);
  if (key.empty()) return {};
  return platform::GetPrivateProfileStringA("news", key, "", file);
}

std::vector<NewsItem> NewsHistory() {
  const platform::IniFile ini(platform::resolvePath(kNewsIni));
  std::vector<NewsItem> items;
  for (const std::string& key : ini.keys("news")) {
    std::string text = ini.read("news", key);
    if (!text.empty()) items.push_back({key, std::move(text)});
  }
  // stable_sort keeps the INI order among equal keys; keys compare as byte strings.
  std::stable_sort(items.begin(), items.end(), [](const NewsItem& a, const NewsItem& b) { return a.key < b.key; });
  return items;
}

}  // namespace tarrivo::monitor
