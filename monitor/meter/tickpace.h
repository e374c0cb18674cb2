#pragma once
// When the one-second tick (timer 111) runs. While a connection is up or a
// window of the monitor is shown, every second. While the monitor idles
// hidden, the tick has nothing to do from one second to the next, so the
// timer stops ("rests") and what can change the state wakes it:
//
// - the dial-up state folder (a connection of the phone book appears:
//   its helper writes its state file there, also for a dial of this monitor);
// - the network manager's connections (its backend's change reports);
// - the next schedule row (a single-shot timer to its second);
// - the registry's folder (a value written by a program that does not send
//   the settings message; the first tick comes one second later, when the
//   writer has counted its commit);
// - the owner's own calls of Wake(): the window shown, a message of another
//   program, a popup, new texts (a totals read, a dial notification), a LAN
//   client;
// - a rest lasts at most a minute: the schedule's single-shot timer counts
//   elapsed time, so after the wall clock was set (by hand, by the time
//   service) the next row is found again within that minute.
//
// On a wake the normal tick runs at once and the timer runs again every
// second until a tick finds that it may rest again.
#include <QObject>

#include <functional>
#include <memory>

#include "platform/dirwatch.h"

class QSocketNotifier;
class QTimer;

namespace tarrivo::platform {
class RasProvider;
}

namespace tarrivo::monitor {

class TickPace final : public QObject {
  Q_OBJECT
 public:
  // Longest rest, and the shortest time to a schedule row worth resting
  // for (the row's tick comes half a second before its time).
  static constexpr int kLongestRestMs = 60000;
  static constexpr long long kShortestRestMs = 1500;

  // `timer` is the one-second timer; `tick` runs one tick (the timer's
  // slot). `mayRest` is asked after a tick, `msToScheduleRow` then for the
  // milliseconds to the next schedule row's second (-1: none).
  TickPace(QTimer* timer, std::function<void()> tick, std::function<bool()> mayRest,
           std::function<long long()> msToScheduleRow, QObject* parent = nullptr);
  ~TickPace() override;

  // After each tick: rests when the owner allows it and every source of a
  // change can report it.
  void AfterTick();
  // Something may have changed: ends a rest, the tick runs at once.
  void Wake();

  bool Resting() const { return resting_; }
  // The single-shot timer of the next schedule row (or of the longest
  // rest) while resting.
  const QTimer* DueTimer() const { return due_; }

 private:
  // Whether the dial-up calls can report every change of the connections:
  // the process-based backend (its state folder), and a network manager
  // backend that tells its changes.
  bool ConnectionsReport();
  bool ArmStateWatch();
  void ArmRegistryWatch();
  void EndRest();
  // A change of the registry's folder: the tick resumes one second later.
  void RegistryChanged();

  struct Relay;
  std::shared_ptr<Relay> relay_;
  QTimer* timer_;
  std::function<void()> tick_;
  std::function<bool()> mayRest_;
  std::function<long long()> msToScheduleRow_;
  bool resting_ = false;
  platform::RasProvider* toldProvider_ = nullptr;  // the backend that tells its changes
  platform::DirectoryWatch stateWatch_{platform::DirectoryWatch::Reports::kAnyChange};
  platform::DirectoryWatch registryWatch_{platform::DirectoryWatch::Reports::kAnyChange};
  QSocketNotifier* stateNotifier_ = nullptr;
  QSocketNotifier* registryNotifier_ = nullptr;
  QTimer* due_ = nullptr;
};

}  // namespace tarrivo::monitor
