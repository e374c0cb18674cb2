/*
 * Converts one wire read from the ANSI code page to UTF-8 and splits it at the first bar, e.g.
 * "msg|a|b" gives msg and a|b.
 */
#include "monitor/lan/lanmessage.h"

#include "platform/codepage.h"

namespace tarrivo::monitor {

LanMessage SplitLanMessage(std::string_view wire) {
  const std::string text = platform::ansiToUtf8(wire);
  const auto bar = text.find('|');
  LanMessage m;
  m.name = text.substr(0, bar);
  if (bar != std::string::npos) m.payload = text.substr(bar + 1);
  return m;
}

}  // namespace tarrivo::monitor
