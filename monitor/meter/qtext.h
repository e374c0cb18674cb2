#pragma once
// Text of the monitor's own (UTF-8) strings for Qt widgets.

#include <QString>

#include <string>

namespace tarrivo::monitor {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Language-file texts break lines with carriage returns; Qt wants "\n".
inline QString lines(const std::string& s) {
  QString t = q(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

}  // namespace tarrivo::monitor
