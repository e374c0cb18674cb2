#pragma once
// Waiting on the event loop in the monitor tests: for a condition, for a
// stretch of real time, or for a meter's record threads.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "monitor/meter/meter.h"

namespace tarrivo::monitor::testing {

// Runs the event loop until `done` or `ms` milliseconds passed.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

inline void spinFor(int ms) {
  spinUntil([] { return false; }, ms);
}

// Runs queued work until the meter's record threads and history writer are
// done, for at most 10 s.
inline void runUntilRecordsWritten(MeterCore& meter) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  } while ((meter.RecordThreadsActive() || meter.Record().HistoryWriterBusy) && t.elapsed() < 10000);
}

}  // namespace tarrivo::monitor::testing
