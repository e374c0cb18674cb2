#pragma once
// One capture of the browser's pages into link-list rows: the DevTools
// client reads the pages, the collector applies the list's rules. The
// window and the console companion both capture through this.

#include <QObject>

#include "catcher/devtools.h"
#include "catcher/linkrules.h"

namespace tarrivo::catcher {

class LinkCapture : public QObject {
  Q_OBJECT
 public:
  explicit LinkCapture(QObject* parent = nullptr);

  // Captures from the browser whose DevTools listen on 127.0.0.1:`port`;
  // ignored while a capture runs.
  void start(quint16 port);
  bool isRunning() const { return client_->isRunning(); }
  void setPageTimeout(int ms) { client_->setPageTimeout(ms); }

  const LinkCollector& result() const { return collector_; }
  // Complete pages read by the last capture.
  int pagesRead() const { return pagesRead_; }

 signals:
  // A complete page is about to be added: its links, for a gauge.
  void pageStarted(int linkCount);
  // Before link `index` of the page being added is taken.
  void linkAdded(int index, int linkCount);
  void finished(const QString& error);

 private:
  DevToolsCapture* client_;
  LinkCollector collector_;
  int pagesRead_ = 0;
};

// The DevTools port of the suite's browser when one runs, else 0.
quint16 RunningBrowserPort();

}  // namespace tarrivo::catcher
