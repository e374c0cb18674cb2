#pragma once
// The monitor program: one instance per machine, the main window, and the
// power-off after the end when the user asked for it. Its main() starts it
// through kit::ProgramEntry as every program does:
//
//   kit::ProgramEntry entry(argc, argv, MonitorProgramOptions());
//   if (!entry.shouldRun()) return entry.exitCode();
//   return RunMonitor(entry);

#include "kit/programentry.h"

namespace tarrivo::monitor {

// The application title.
inline constexpr const char* kApplicationTitle = "Orvane-ADSL计时计费管理";

// The monitor's start: the mutex "LedGora", which must be had (a second
// start asks the running monitor to show its window and ends), the title,
// a program that lives on in the tray, and PowerOffIfAsked after the end.
kit::ProgramOptions MonitorProgramOptions();

// Runs the monitor's window in the application `entry` made; returns the
// exit code.
int RunMonitor(kit::ProgramEntry& entry);

// After the end: powers the machine off when "power off at exit"
// (ExitShutDown) or "power off after going offline" (OfflineShutDown) is set.
void PowerOffIfAsked();

// When another monitor runs (the mutex "LedGora" exists): asks it to show its
// window and answers true. Also true, with the reason on stderr and in the
// log, when the mutex cannot be had at all. Otherwise keeps the mutex for
// the life of the process and answers false.
bool AnotherInstanceRuns();
// Releases the mutex kept by AnotherInstanceRuns.
void ReleaseInstanceMutex();

}  // namespace tarrivo::monitor
