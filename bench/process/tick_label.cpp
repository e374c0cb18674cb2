// The baseline of the monitor's per-second cost: the smallest Qt window that
// changes once a second, a label showing the time. Runs until killed.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label;
  label.setMinimumWidth(200);
  auto tick = [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
  tick();
  label.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, tick);
  timer.start(1000);
  return app.exec();
}
