#include "monitor/display/minibartext.h"

namespace tarrivo::monitor {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::string OfflineMiniBarText(const DisplayState& s, bool twoLine) {
  const std::string& status = s.texts.LastDialStatus;
  if (status.empty()) {
    std::string text = "状态: 当前未连接到Internet! ";
    if (twoLine && !s.AutoSize) text += "本机IP是 " + s.texts.IpText;
    return text;
  }
  std::string text;
  if (s.AutoSize || s.DoubleMinibar) {
    text = ReplaceAll(status, "|", " ");
    if (!twoLine) text = ReplaceAll(text, "今日上网", "今");
  } else {
    text = status.substr(0, status.find('|'));
    text = ReplaceAll(text, "上次", "");
  }
  return ReplaceAll(text, "-", "");
}

std::string OnlineOneLineText(const DisplayState& s) {
  return "次" + s.texts.ConnTimeText + " 月" + s.texts.MonthTimeText;
}

std::string TwoLineRightText(const DisplayState& s) {
  if (s.ShowFlux == 1 || s.ShowFlux == 2) return "[" + s.texts.IpText + "]";
  return s.texts.DownSpeedText + " " + s.texts.UpSpeedText;
}

bool MiniSpeedGraphShown(const DisplayState& s, bool twoLine) {
  return s.online && (s.AutoSize || (twoLine && (s.ShowFlux == 0 || s.ShowFlux == 2)));
}

}  // namespace tarrivo::monitor
