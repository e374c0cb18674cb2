/*
 * Defines two worker jobs. The news job fetches one line from the news host, stores it if its key
 * is new, and then posts WM_NEWSARRIVED to the main window. The keep-alive job reads a site's page
 * and discards it. Both pass the worker's stop flag to the fetch as its cancel flag.
 */
#include "monitor/news/newsthreads.h"

#include "core/text/pub.h"
#include "monitor/news/fetch.h"
#include "monitor/news/newsstore.h"

namespace tarrivo::monitor {

// --- News ----------------------------------------------------------------------

TObtainNewsThread::TObtainNewsThread(std::string newsHost, kit::HWND mainWindow)
    : host_(std::move(newsHost)), mainWindow_(std::move(mainWindow)) {}

void TObtainNewsThread::operator()(const kit::StopFlag& stop) const {
  MakerHosts hosts;
  hosts.news = host_;
  // A failed fetch gives "", which splits into an empty key and stores nothing.
  const NewsItem item = SplitNewsLine(FetchText(NewsAddress(hosts), &stop));
  // A stopped job stores and posts nothing, even if text arrived.
  if (stop) return;
  // Posts only when StoreNewsItem reports a new item, so a repeated news line raises no popup.
  if (!item.key.empty() && StoreNewsItem(item)) kit::PostMessageA(mainWindow_, WM_NEWSARRIVED, 0, 0);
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

TAccessSrvThread::TAccessSrvThread(std::string site) : site_(std::move(site)) {}

void TAccessSrvThread::operator()(const kit::StopFlag& stop) const {
  const std::string address = KeepAliveAddress(site_);
  // Only the request matters; the result is ignored.
  if (!address.empty()) FetchAndDiscard(address, &stop);
}

}  // namespace tarrivo::monitor
