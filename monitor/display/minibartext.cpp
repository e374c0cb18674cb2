/*
 * Turns the display state into mini-bar texts: WordsOf picks the word table of the state's
 * language, the line builders compose from it, and ReplaceAll is the string edit they share.
 */
#include "monitor/display/minibartext.h"

namespace tarrivo::monitor {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty `from` would be found at every position without advancing, so the text is returned
  // unchanged.
  if (from.empty()) return text;
  // The search resumes after the inserted `to`, so a `to` that contains `from` is not expanded
  // again: "a" to "aa" on "a" gives "aa" and stops.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

const DisplayWords& WordsOf(const DisplayState& s) {
  if (s.words) return *s.words;
  // A state without its own words falls back to one shared table per language, built on first use.
  static const DisplayWords chinese(true), other(false);
  return s.chinese ? chinese : other;
}

std::string OfflineMiniBarText(const DisplayState& s, bool twoLine) {
  const DisplayWords& w = WordsOf(s);
  const std::string& status = s.texts.LastDialStatus;
  if (status.empty()) {
    std::string text = w[Word::kNotConnected];
    // Without an address the words before it would stand alone.
    if (twoLine && !s.AutoSize && !s.texts.IpText.empty()) text += w(Word::kLocalIpIs, {s.texts.IpText});
    return text;
  }
  std::string text;
  if (s.AutoSize || s.DoubleMinibar) {
    text = ReplaceAll(status, "|", " ");
    if (!twoLine) text = ReplaceAll(text, w[Word::kTodayLong], w[Word::kTodayShort]);
  } else {
    text = status.substr(0, status.find('|'));
    text = ReplaceAll(text, w[Word::kLastWord], "");
  }
  return ReplaceAll(text, "-", "");
}

std::string OnlineOneLineText(const DisplayState& s) {
  return WordsOf(s)(Word::kOneLineOnline, {s.texts.ConnTimeText, s.texts.MonthTimeText});
}

std::string TwoLineRightText(const DisplayState& s) {
  if (s.ShowFlux == 1 || s.ShowFlux == 2) return "[" + s.texts.IpText + "]";
  return s.texts.DownSpeedText + " " + s.texts.UpSpeedText;
}

bool MiniSpeedGraphShown(const DisplayState& s, bool twoLine) {
  return s.online && (s.AutoSize || (twoLine && (s.ShowFlux == 0 || s.ShowFlux == 2)));
}

}  // namespace tarrivo::monitor
