#pragma once
// The forecast's texts, shared by the monitor's tips and the history
// browser's view: keys of the language files' section "Tips_Forecast". The
// Chinese file's text is the built-in one; the English file translates it.
// Texts with figures are patterns ("%1", "%2", ...).

#include <string>
#include <string_view>

namespace tarrivo::core {

class TLanguage;

inline constexpr std::string_view kForecastSection = "Tips_Forecast";

enum class ForecastWord : int {
  kTip = 1,       // monitor: "本月预计: %1元 (%2元)" forecast, range (ForecastRangeText)
  kTipNotEnough,  // monitor: too short a history
  kTitle,         // browser view: caption
  kAccount,       // browser view: column captions
  kSoFar,
  kForecast,
  kRange,
  kDays,
  kPeriodEnd,
  kNotEnough,   // browser view: instead of the figures
  kActual,      // chart legend: the real days
  kChartTitle,  // chart caption: "%1" account
  kCount = kChartTitle
};

// The text of `word` from `lang` (null: the built-in text), the built-in
// text when the file has none.
std::string ForecastWordText(const TLanguage* lang, ForecastWord word);

}  // namespace tarrivo::core
