#pragma once
// Qt's own messages (qWarning and friends, and those of Qt's logging
// categories: "qt.qpa.xcb", "qt.network.ssl", ...) go into the suite's log
// as well as where Qt writes them anyway (standard error), so that what Qt
// had to say about a failed start or a broken connection is found beside
// the suite's own lines. Installed by every program's entry and the console
// before their application exists.
//
// Log lines: area "qt" for the default category, else the category's name;
// Qt's debug and info messages at the log's debug and info levels, warnings
// as warnings, critical and fatal messages as errors.

#include <QtGlobal>

namespace tarrivo::kit {

// Installs the handler once per process (later calls do nothing). The
// handler that was installed before it (Qt's default) still gets every
// message.
void InstallQtMessageLog();

}  // namespace tarrivo::kit
