#pragma once
// The configuration program's start: one instance per machine (mutex
// "工具箱"; a second start ends at once, silently), the application title,
// the window, the event loop.

#include <functional>

namespace tarrivo::config {

class TFrmSetting;

// Runs the program; `shown` (when set) is called with the window once it
// shows. Returns the exit code.
int RunToolbox(int& argc, char** argv, const std::function<void(TFrmSetting&)>& shown = {});

}  // namespace tarrivo::config
