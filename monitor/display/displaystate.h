#pragma once
// What the window paints: a plain copy of the texts the tick composed, the
// speed history and the few flags the painting depends on. The main window
// fills it before it asks for a repaint.

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "monitor/meter/displaytexts.h"
#include "monitor/meter/displaywords.h"

namespace tarrivo::monitor {

inline constexpr int kSpeedHistorySize = 61;

struct DisplayState {
  DisplayTexts texts;
  // 61 pairs (upload KB/s, download KB/s), index 0 the newest.
  std::array<std::pair<double, double>, kSpeedHistorySize> speedHistory{};
  double SpeedMax = 15;

  // The painter's online flag: a connection is present.
  bool online = false;
  // ANSI code page 936: Chinese texts and fonts.
  bool chinese = true;
  // The account's traffic tariff is on: the totals column shows traffic.
  bool chkFlux = false;
  // The account key of the metered connection (shown in the number panel).
  std::string accountKey;
  // The program's file version text, shown while offline without a status.
  std::string versionText;
  // The application title (caption strip).
  std::string title;
  // The words of the current language (null: the built-in texts for `chinese`).
  std::shared_ptr<const DisplayWords> words;

  // Check marks of the display menu items.
  bool AutoSize = false;       // AutoSize1
  bool DoubleMinibar = false;  // DoubleMinibar1
  int ShowFlux = 0;            // 0 ShowFluxinMiniBar1, 1 ShowIPinMiniBar1, 2 ShowIPFlux2

  // What was painted from an equal state needs no painting again.
  bool operator==(const DisplayState&) const = default;
};

// The words `s` is painted in.
const DisplayWords& WordsOf(const DisplayState& s);

}  // namespace tarrivo::monitor
