#pragma once
// The content rules of the mini bar: which text goes on which line, decided
// from the display state alone (the painter only places them).

#include <string>

#include "monitor/display/displaystate.h"

namespace tarrivo::monitor {

// The text of line 1 while no connection is present, on a one-line bar
// (`twoLine` false) or a two-line bar. From the last-dial status: with
// AutoSize1 or DoubleMinibar1 checked every "|" becomes a blank and, on a
// one-line bar, "今日上网" becomes "今"; otherwise only the part before the
// first "|" stays, without "上次". Every "-" is removed. Without a last-dial
// status: "状态: 当前未连接到Internet! ", followed on a two-line bar without
// AutoSize1 by "本机IP是 " + the IP address when there is one. (The words
// are those of the state's language.)
std::string OfflineMiniBarText(const DisplayState& s, bool twoLine);

// Line 1 of a one-line bar while a connection is present:
// "次" + connection time + " 月" + month time.
std::string OnlineOneLineText(const DisplayState& s);

// The right-hand part of line 1 of a two-line bar while a connection is
// present: "[" + IP + "]" when the IP is to be shown (ShowIPinMiniBar1 or
// ShowIPFlux2), else download + " " + upload speed (ShowFluxinMiniBar1).
std::string TwoLineRightText(const DisplayState& s);

// Whether the small speed graph is drawn: while a connection is present,
// with AutoSize1 checked, or on a two-line bar that shows speeds
// (ShowFluxinMiniBar1 or ShowIPFlux2).
bool MiniSpeedGraphShown(const DisplayState& s, bool twoLine);

// Replaces every `from` in `text` by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace tarrivo::monitor
