/*
 * Looks up a forecast text by its ForecastWord value. The built-in table gives the default, and a
 * language file's entry in the forecast section, keyed by the same number, replaces it when
 * present.
 */
#include "core/history/forecastwords.h"

#include <array>

#include "core/text/language.h"

namespace tarrivo::core {

namespace {

// Built-in texts in enum order: entry n-1 belongs to the word whose value is n, so a new word
// needs its text here and kCount moved with it.
constexpr std::array<const char*, static_cast<std::size_t>(ForecastWord::kCount)> kBuiltIn = {"本月预计: %1元 (%2元)",
                                                                                              "本月预计: 历史不足",
                                                                                              "月底费用预计",
                                                                                              "账号",
                                                                                              "至今费用",
                                                                                              "预计",
                                                                                              "范围",
                                                                                              "历史天数",
                                                                                              "结算期末",
                                                                                              "历史不足，暂无预计",
                                                                                              "实际",
                                                                                              "%1 累计费用"};

}  // namespace

std::string ForecastWordText(const TLanguage* lang, ForecastWord word) {
  const auto n = static_cast<int>(word);
  // Values outside 1..kCount, such as a zero-initialised word, give an empty text instead of
  // reading past the table.
  if (n < 1 || n > static_cast<int>(kBuiltIn.size())) return {};
  const char* builtIn = kBuiltIn[static_cast<std::size_t>(n - 1)];
  if (!lang) return builtIn;
  std::string text = lang->Text(kForecastSection, n, builtIn);
  // An empty entry in the file also falls back, so a blank key never blanks a caption.
  return text.empty() ? std::string(builtIn) : text;
}

}  // namespace tarrivo::core
