// tollgauge: the resident monitor.
#include <QApplication>

#include "monitor/programentry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return tarrivo::monitor::RunMonitor();
}
