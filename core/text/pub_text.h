#pragma once
// Text helpers and the number conversions of stored texts (pub_text.cpp).
// Texts are UTF-8; "bytes" below are those of the text.

#include <string>
#include <string_view>

#include "core/text/datetime.h"

namespace tarrivo::core {

std::string Trim(std::string_view text);  // blanks and control characters at both ends
// Equal but for the case of ASCII letters, as names are compared.
bool SameTextNoCase(std::string_view a, std::string_view b);
std::string BackslashToLineBreak(std::string_view text);
std::string StripFileNameChars(std::string_view text);
std::string ReplaceFileNameChars(std::string_view text);
// The sign of a negative number stays in front of the zeros ("-05").
std::string PadZeros(long long number, int width);
// Width in ANSI bytes, the columns a fixed-pitch report gives the text.
std::string PadSpaces(std::string_view text, int width);
std::string RepeatText(std::string_view text, int count);
// The text with &, <, >, " and ' written as HTML character references.
std::string EscapeHtml(std::string_view text);
std::string PickOfThree(int selector, std::string_view t1, std::string_view t2, std::string_view t3);
void SwapTexts(std::string& a, std::string& b);
// Byte-wise complement of the trimmed text; stored passwords use it.
// Applying it twice gives the trimmed text back when its first and last bytes
// are below 0xDF: a higher byte complements to a blank or control character,
// which the second trim removes (a UTF-8 text starting with a Chinese
// character is such a text). ComplementBytes undoes a stored form exactly.
std::string ComplementText(std::string_view text);
// Byte-wise complement without trimming: the exact inverse of ComplementText.
std::string ComplementBytes(std::string_view text);
std::string NormalizeNumberText(std::string_view text);
// "0" formats as the empty text (all leading zeros go).
std::string FormatMoneyText(std::string_view text);
std::string ZerosToBlanks(std::string_view text);
std::string NormalizeIPText(std::string_view text);
std::string HostOfURL(std::string_view url);
TDateTime ParseDateMDY(std::string_view text);
std::string DateToYMDText(TDateTime date);
std::string TimeToHMSText(TDateTime time);

// Number conversions used on stored texts: the whole text must be a number
// (after trimming), else the default. Decimal only, "." as decimal point
// whatever the locale; an exponent is allowed in reals, infinities and NaN
// are not.
double StrToFloatDef(std::string_view text, double def);
long double StrToExtendedDef(std::string_view text, long double def);
int StrToIntDef(std::string_view text, int def);

}  // namespace tarrivo::core
