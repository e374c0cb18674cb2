#pragma once
// The one conversion between the engine's texts (UTF-8 in std::string) and
// Qt's. Every window of the suite takes these; none keeps a copy of its own.
//
//   q(text)         engine text -> QString, exactly as it is
//   s(text)         QString -> engine text, exactly as it is
//   sTrimmed(text)  QString -> engine text without the blanks and control
//                   characters at both ends (a field whose surrounding
//                   blanks mean nothing: a bookmark's name or address)
//   lines(text)     a language-file text (lines broken by "\r" or "\r\n")
//                   -> QString with "\n" line breaks

#include <QString>

#include <string>
#include <string_view>

#include "platform/textutil.h"

namespace tarrivo::kit {

inline QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

inline std::string s(const QString& text) { return text.toStdString(); }

inline std::string sTrimmed(const QString& text) { return std::string(platform::stripSpace(text.toStdString())); }

inline QString lines(std::string_view text) {
  QString t = q(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

}  // namespace tarrivo::kit
