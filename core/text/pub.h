#pragma once
// Common helpers shared by every program: OS and file helpers, text helpers,
// time and duration texts. None keeps state; none reports an error.

#include <string>
#include <string_view>
#include <vector>

#include "core/text/datetime.h"

namespace tarrivo::core {

// --- System and file helpers.
// Platform text: "win3x", "win9x", "winnt" or "win2k".
void GetOSVersion(int* major, int* minor, std::string* platform);
// 3 for NT with major version above 4, else the platform id (0, 1, 2).
int GetPlatformLevel();
std::string GetWindowsDir();
bool DirectoryExists(std::string_view path);
// Moves every file matching `mask` ("*.fic", "ModemLog_*.txt"; "*" and "?",
// letters without case, "*.*" every name) from `sourceDir` to `targetDir`
// (either separator, trailing one allowed, relative to the program
// directory), keeping names; false when nothing matched. A file that cannot
// move stays where it is, and an existing target is never overwritten.
bool MoveMatchingFiles(std::string_view sourceDir, std::string_view targetDir, std::string_view mask);
std::string GetFileVersionText(std::string_view path);
bool IsInternetConnected();
std::string GetLocalIPText();

// --- Text helpers. Texts are UTF-8; "bytes" below are those of the text.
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

// --- Time and duration helpers.
std::string TwoDigits(int value);  // negative: sign, then at least two digits
std::string MinutesToHHMM(long long minutes);
std::string MinutesToHHMMSS(long long minutes);
std::string SecondsToHHMMSS(long long seconds);
std::string SecondsToCnDuration(long long seconds);
// The same with the unit words given (after each number, none for a zero part).
std::string SecondsToDuration(long long seconds, std::string_view hours, std::string_view minutes,
                              std::string_view secs);
// H:M:S; a leading "-" (blanks may follow it) negates the whole duration,
// as negative carry-over times are stored.
long long HMSTextToSeconds(std::string_view text);
long long TextToMinutesUp(std::string_view text);
// 0 (midnight) when not even hours and minutes form a time of day.
TDateTime SecondsToTimeOfDay(long long seconds);
long long TimeOfDaySeconds(TDateTime dateTime);
// Whole days x 86400 plus the whole seconds of the rest; the difference is
// rounded to the millisecond first, so a rest a hair below a day carries.
long long SecondsBetween(TDateTime a, TDateTime b);
long long SecondsBetweenParts(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB);
std::string ElapsedText(TDateTime dateA, TDateTime timeA, TDateTime dateB, TDateTime timeB);
long long CeilMinutes(long long seconds);
long long CeilHours(long long seconds);
// February has 29 days in every year divisible by 4 (the tariff calendar's rule).
int ClampDayToMonth(int year, int month, int day);
// entries[0] on Sunday ... entries[6] on Saturday (today from the clock);
// empty when the list is too short.
std::string WeekdayEntry(const std::vector<std::string>& entries);

}  // namespace tarrivo::core
