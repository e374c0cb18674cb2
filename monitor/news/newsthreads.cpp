#include "monitor/news/newsthreads.h"

#include "core/pub.h"
#include "monitor/news/fetch.h"
#include "monitor/news/newsstore.h"

namespace tarrivo::monitor {

namespace {

// Takes the flag when it is clear.
bool take(RunningFlag running) {
  bool expected = false;
  return running->compare_exchange_strong(expected, true);
}

void startSelfDeleting(QThread* thread) {
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

}  // namespace

// --- News ----------------------------------------------------------------------

TObtainNewsThread::TObtainNewsThread(std::string newsHost, kit::HWND mainWindow, RunningFlag running)
    : host_(std::move(newsHost)), mainWindow_(std::move(mainWindow)), running_(std::move(running)) {}

bool TObtainNewsThread::Launch(const std::string& newsHost, const kit::HWND& mainWindow, RunningFlag running) {
  if (!running || !take(running)) return false;
  startSelfDeleting(new TObtainNewsThread(newsHost, mainWindow, std::move(running)));
  return true;
}

void TObtainNewsThread::run() {
  MakerHosts hosts;
  hosts.news = host_;
  const NewsItem item = SplitNewsLine(FetchText(NewsAddress(hosts)));
  if (!item.key.empty() && StoreNewsItem(item)) kit::PostMessageA(mainWindow_, WM_NEWSARRIVED, 0, 0);
  running_->store(false);
}

// --- Keep-alive ------------------------------------------------------------------

std::string KeepAliveAddress(const std::string& site) {
  std::string address = core::Trim(site);
  if (address.empty()) return {};
  const bool hasScheme = address.size() >= 7 && (address[0] == 'h' || address[0] == 'H') &&
                         (address[1] == 't' || address[1] == 'T') && (address[2] == 't' || address[2] == 'T') &&
                         (address[3] == 'p' || address[3] == 'P') && address.compare(4, 3, "://") == 0;
  return hasScheme ? address : "http://" + address;
}

TAccessSrvThread::TAccessSrvThread(std::string site, RunningFlag running)
    : site_(std::move(site)), running_(std::move(running)) {}

bool TAccessSrvThread::Launch(const std::string& site, RunningFlag running) {
  if (!running || !take(running)) return false;
  startSelfDeleting(new TAccessSrvThread(site, std::move(running)));
  return true;
}

void TAccessSrvThread::run() {
  const std::string address = KeepAliveAddress(site_);
  if (!address.empty()) FetchAndDiscard(address);
  running_->store(false);
}

}  // namespace tarrivo::monitor
