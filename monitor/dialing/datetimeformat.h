#pragma once
// Date-time texts from a format of the language files, written as the
// date-time formats of the Windows tool chain: yyyy/yy year, m/mm month
// (minutes right after an hour), d/dd day, h/hh hour, n/nn minutes, s/ss
// seconds, z/zzz milliseconds, "/" the date separator "-", ":" the time
// separator; text in single or double quotes is copied as it is, as is every
// other character.

#include <string>
#include <string_view>

#include "core/text/datetime.h"

namespace tarrivo::monitor {

std::string FormatDateTime(std::string_view format, core::TDateTime value);

}  // namespace tarrivo::monitor
