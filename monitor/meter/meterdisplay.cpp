/*
 * Sets the display's fee and time texts to their zero forms; ZeroFigures also zeroes the month,
 * day and traffic figures.
 */
#include "monitor/meter/meterdisplay.h"

namespace tarrivo::monitor {

void MeterDisplay::ZeroConnectionFigures() {
  Texts.ConnFeeText = "0.00";
  Texts.ConnTimeText = "00:00:00";
}

void MeterDisplay::ZeroFigures() {
  DisplayTexts& t = Texts;
  t.MonthFeeText = t.DayFeeText = t.ConnFeeText = "0.00";
  t.MonthTimeText = t.DayTimeText = t.ConnTimeText = "00:00:00";
  t.MonthTrafficText = t.DayTrafficText = "0MB";
}

}  // namespace tarrivo::monitor
