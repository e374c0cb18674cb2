#pragma once
// The monitor program: one instance per machine, the main window, and the
// power-off after the end when the user asked for it.

namespace tarrivo::monitor {

// The application title.
inline constexpr const char* kApplicationTitle = "Orvane-ADSL计时计费管理";

// Runs the monitor; returns the exit code. Needs a QApplication.
int RunMonitor();

// When another monitor runs (the mutex "LedGora" exists): asks it to show its
// window and answers true. Also true, with the reason on stderr and in the
// log, when the mutex cannot be had at all. Otherwise keeps the mutex for
// the life of the process and answers false.
bool AnotherInstanceRuns();
// Releases the mutex kept by AnotherInstanceRuns.
void ReleaseInstanceMutex();

}  // namespace tarrivo::monitor
