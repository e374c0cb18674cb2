// The baselines of the monitor's per-second cost: the smallest Qt window
// that changes once a second, a label showing the time; with "--empty" a
// window never shown and a timer that does nothing once a second (the floor
// of a Qt program woken once a second). Runs until killed.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label;
  label.setMinimumWidth(200);
  const bool empty = app.arguments().contains(QStringLiteral("--empty"));
  auto tick = [&label, empty] {
    if (!empty) label.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
  };
  tick();
  if (!empty) label.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, tick);
  timer.start(1000);
  return app.exec();
}
