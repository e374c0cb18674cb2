#include "monitor/meter/tickpace.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "monitor/meter/connlink.h"
#include "platform/paths.h"
#include "platform/ras.h"

namespace tarrivo::monitor {

// What the network manager backend's thread reaches: the pace while it
// lives (a wake posted to it goes with it).
struct TickPace::Relay {
  std::mutex mutex;
  TickPace* pace = nullptr;
};

TickPace::TickPace(QTimer* timer, std::function<void()> tick, std::function<bool()> mayRest,
                   std::function<long long()> msToScheduleRow, QObject* parent)
    : QObject(parent),
      timer_(timer),
      tick_(std::move(tick)),
      mayRest_(std::move(mayRest)),
      msToScheduleRow_(std::move(msToScheduleRow)),
      due_(new QTimer(this)) {
  due_->setSingleShot(true);
  due_->setTimerType(Qt::PreciseTimer);
  connect(due_, &QTimer::timeout, this, &TickPace::Wake);
  if (platform::RasProvider* provider = platform::rasProvider()) {
    relay_ = std::make_shared<Relay>();
    relay_->pace = this;
    if (provider->setChangeListener([relay = relay_] {
          std::lock_guard lock(relay->mutex);
          if (TickPace* pace = relay->pace) QMetaObject::invokeMethod(pace, &TickPace::Wake, Qt::QueuedConnection);
        }))
      toldProvider_ = provider;
    else
      provider->setChangeListener({});  // it cannot tell: its connections are asked each second
  }
}

TickPace::~TickPace() {
  if (!relay_) return;
  if (toldProvider_ && platform::rasProvider() == toldProvider_) toldProvider_->setChangeListener({});
  std::lock_guard lock(relay_->mutex);
  relay_->pace = nullptr;
}

bool TickPace::ConnectionsReport() {
  if (!platform::RasSystemBackendInUse()) return false;  // a test double: asked only
  const platform::RasProvider* provider = platform::rasProvider();
  return !provider || provider == toldProvider_;
}

bool TickPace::ArmStateWatch() {
  if (!stateWatch_.watch(platform::RasStateFolder())) return false;
  if (!stateNotifier_) {
    stateNotifier_ = new QSocketNotifier(stateWatch_.descriptor(), QSocketNotifier::Read, this);
    connect(stateNotifier_, &QSocketNotifier::activated, this, &TickPace::Wake);
  }
  // What the folder reported before is what the tick has seen.
  stateWatch_.takeReports();
  return stateWatch_.watching();
}

void TickPace::ArmRegistryWatch() {
  const std::string dir = std::filesystem::path(platform::registryPath()).parent_path().string();
  if (!registryWatch_.watch(dir)) return;
  if (!registryNotifier_) {
    registryNotifier_ = new QSocketNotifier(registryWatch_.descriptor(), QSocketNotifier::Read, this);
    connect(registryNotifier_, &QSocketNotifier::activated, this, &TickPace::RegistryChanged);
  }
  registryWatch_.takeReports();
  registryNotifier_->setEnabled(true);
}

void TickPace::AfterTick() {
  if (resting_ || !mayRest_() || !ConnectionsReport()) return;
  if (!ArmStateWatch()) return;
  // A connection that came between the tick's look and the watch.
  if (ActiveRasConnection().handle != 0) {
    stateWatch_.unwatch();
    return;
  }
  // Watched first, so that a row written from now on wakes the rest.
  ArmRegistryWatch();
  const long long toRow = msToScheduleRow_();
  if (toRow >= 0 && toRow < kShortestRestMs) {
    stateWatch_.unwatch();
    registryWatch_.unwatch();
    if (registryNotifier_) registryNotifier_->setEnabled(false);
    return;
  }
  // The row's tick half a second before its second's end, as the ticks
  // came before; at most the longest rest.
  const long long restMs = toRow < 0 ? kLongestRestMs : std::min<long long>(toRow - 500, kLongestRestMs);
  due_->start(static_cast<int>(restMs));
  stateNotifier_->setEnabled(true);
  timer_->stop();
  resting_ = true;
}

void TickPace::EndRest() {
  resting_ = false;
  due_->stop();
  if (stateNotifier_) stateNotifier_->setEnabled(false);
  if (registryNotifier_) registryNotifier_->setEnabled(false);
  stateWatch_.unwatch();
  registryWatch_.unwatch();
}

void TickPace::Wake() {
  if (!resting_) return;
  EndRest();
  timer_->start();
  QMetaObject::invokeMethod(
      this, [this] { tick_(); }, Qt::QueuedConnection);
}

void TickPace::RegistryChanged() {
  if (!resting_) return;
  EndRest();
  timer_->start();
}

}  // namespace tarrivo::monitor
