#pragma once
// The news fetch and the keep-alive fetch: short-lived worker threads that
// free themselves when they end. A running flag keeps at most one of each
// kind at a time; Launch sets it before the thread starts (so two quick
// starts cannot both pass) and the thread clears it as its last step.

#include <QThread>

#include <atomic>
#include <memory>
#include <string>

#include "kit/winmsg.h"

namespace tarrivo::monitor {

// A running flag shared with the thread, so that it outlives its owner.
using RunningFlag = std::shared_ptr<std::atomic<bool>>;

// Posted to the main window when a new news item was stored.
inline constexpr kit::UINT WM_NEWSARRIVED = 1127;

class TObtainNewsThread : public QThread {
 public:
  // Starts a fetch of "http://" + newsHost + "/news/news.dat" unless
  // `running` is set; false when one runs already.
  static bool Launch(const std::string& newsHost, const kit::HWND& mainWindow, RunningFlag running);

 protected:
  void run() override;

 private:
  TObtainNewsThread(std::string newsHost, kit::HWND mainWindow, RunningFlag running);
  std::string host_;
  kit::HWND mainWindow_;
  RunningFlag running_;
};

// The keep-alive page address: the trimmed site with "http://" in front
// unless it begins with it (letters compared without case).
std::string KeepAliveAddress(const std::string& site);

class TAccessSrvThread : public QThread {
 public:
  // Fetches the account's keep-alive site and throws the page away, unless
  // `running` is set (false then). An empty site fetches nothing.
  static bool Launch(const std::string& site, RunningFlag running);

 protected:
  void run() override;

 private:
  TAccessSrvThread(std::string site, RunningFlag running);
  std::string site_;
  RunningFlag running_;
};

}  // namespace tarrivo::monitor
