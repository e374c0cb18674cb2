// tollgauge: the resident monitor.
#include <QApplication>

#include "kit/programentry.h"
#include "monitor/programentry.h"

int main(int argc, char** argv) {
  tarrivo::kit::PreferX11OnWayland();
  QApplication app(argc, argv);
  return tarrivo::monitor::RunMonitor();
}
