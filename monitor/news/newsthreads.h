#pragma once
// The news fetch and the keep-alive fetch: jobs for a kit::Worker of their
// owner, which keeps at most one of each kind at a time and stops and
// joins it when it goes (the stop flag cancels the fetch).

#include <string>

#include "kit/winmsg.h"
#include "kit/worker.h"

namespace tarrivo::monitor {

// Posted to the main window when a new news item was stored.
inline constexpr kit::UINT WM_NEWSARRIVED = 1127;

// Fetches "http://" + newsHost + "/news/news.dat"; a new item is stored and
// announced to the main window.
class TObtainNewsThread {
 public:
  TObtainNewsThread(std::string newsHost, kit::HWND mainWindow);
  void operator()(const kit::StopFlag& stop) const;

 private:
  std::string host_;
  kit::HWND mainWindow_;
};

// The keep-alive page address: the trimmed site with "http://" in front
// unless it begins with it (letters compared without case).
std::string KeepAliveAddress(const std::string& site);

// Fetches the account's keep-alive site and throws the page away. An empty
// site fetches nothing.
class TAccessSrvThread {
 public:
  explicit TAccessSrvThread(std::string site);
  void operator()(const kit::StopFlag& stop) const;

 private:
  std::string site_;
};

}  // namespace tarrivo::monitor
