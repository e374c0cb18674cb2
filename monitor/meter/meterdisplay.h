#pragma once
// What the metering core shows: the texts it composes, the words of the
// current language they are made of, the window's options the tick follows,
// and the account count the number panel was last painted with. The core
// keeps it; the window reads it through the core and sets its options,
// words and the texts of its own sources through the core's EditDisplay.

#include "monitor/meter/displaytexts.h"
#include "monitor/meter/displaywords.h"

namespace tarrivo::monitor {

// Options of the main window that the tick follows (read at start-up).
struct MeterOptions {
  int DispMsgStat = 0;
  bool OnlineSHow = true;
  bool AutoSaveStatus = true;
  bool chinese = true;  // ANSI code page 936
  double SpeedMax = 15;
};

class MeterDisplay {
 public:
  DisplayTexts Texts;
  DisplayWords Words;
  MeterOptions Options;
  int PaintedAccountCount = -1;

  // The running connection's fee and time at zero (no connection yet, or
  // its end).
  void ZeroConnectionFigures();
  // Every fee, time and traffic figure at zero, until the first totals.
  void ZeroFigures();
};

}  // namespace tarrivo::monitor
