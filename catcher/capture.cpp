/*
 * Joins a DevTools client to a link collector. Each page the client reads is counted, announced
 * with its link count and added to the collector, which reports each link; the client's finished
 * signal passes on unchanged.
 */
#include "catcher/capture.h"

#include "platform/browser.h"

namespace tarrivo::catcher {

LinkCapture::LinkCapture(QObject* parent) : QObject(parent), client_(new DevToolsCapture(this)) {
  connect(client_, &DevToolsCapture::pageRead, this, [this](int, int, const PageLinks& page) {
    ++pagesRead_;
    emit pageStarted(static_cast<int>(page.links.size()));
    collector_.addPage(page, [this](int i, int n) { emit linkAdded(i, n); });
  });
  connect(client_, &DevToolsCapture::finished, this, &LinkCapture::finished);
}

void LinkCapture::start(quint16 port) {
  if (client_->isRunning()) return;  // the running capture's rows stay
  collector_ = LinkCollector();
  pagesRead_ = 0;
  client_->start(port);
}

quint16 RunningBrowserPort() { return static_cast<quint16>(platform::runningBrowserPort()); }

}  // namespace tarrivo::catcher
