#pragma once
// One capture of the browser's pages into link-list rows: the DevTools
// client reads the pages, the collector applies the list's rules. The
// window and the console companion both capture through this, from a
// browser they started themselves (CatcherBrowser).

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "core/text/language.h"
#include "netclient/devtools.h"
#include "netclient/linkrules.h"
#include "platform/browser.h"

class QTimer;

namespace tarrivo::catcher {

class LinkCapture : public QObject {
  Q_OBJECT
 public:
  explicit LinkCapture(QObject* parent = nullptr);

  // Captures from the browser at the other end of `pipe`; ignored while a
  // capture runs.
  void start(DevToolsPipe* pipe);
  bool isRunning() const { return client_->isRunning(); }
  void setPageTimeout(int ms) { client_->setPageTimeout(ms); }

  const LinkCollector& result() const { return collector_; }
  // Complete pages read by the last capture, and their addresses.
  int pagesRead() const { return static_cast<int>(pageUrls_.size()); }
  const QStringList& pageUrls() const { return pageUrls_; }

 signals:
  // A complete page is about to be added: its links, for a gauge.
  void pageStarted(int linkCount);
  // Before link `index` of the page being added is taken.
  void linkAdded(int index, int linkCount);
  void finished(const QString& error);

 private:
  DevToolsCapture* client_;
  LinkCollector collector_;
  QStringList pageUrls_;
};

// The browser of one catcher (the window or the console): started on first
// use, talked to over its pipe, closed with this object (the browser ends
// when its pipe closes).
class CatcherBrowser : public QObject {
  Q_OBJECT
 public:
  // How long a started browser may take for its first answer.
  static constexpr int kStartTimeoutMs = 20000;

  explicit CatcherBrowser(QObject* parent = nullptr);
  ~CatcherBrowser() override;

  void setOptions(platform::BrowserOptions options) { options_ = std::move(options); }
  // Uses the browser at the other end of `pipe` (taken over) instead of
  // starting one.
  void attach(DevToolsPipe* pipe);
  DevToolsPipe* pipe() const { return pipe_; }
  bool isOpen() const { return pipe_ && pipe_->isOpen(); }
  // The process of the browser this object started last (0: none).
  qint64 pid() const { return pid_; }

  // Calls `ready` once with the open pipe, or with null and the reason the
  // browser could not be had (platform failure, or "no answer").
  struct Failure {
    platform::BrowserFailure failure = platform::BrowserFailure::None;
    bool noAnswer = false;
    QString detail;
  };
  void ensure(std::function<void(DevToolsPipe*, const Failure&)> ready);
  // Opens `url` in a new tab of the running browser.
  void openTab(const QString& url);

 private:
  platform::BrowserOptions options_;
  QPointer<DevToolsPipe> pipe_;
  QTimer* startTimer_ = nullptr;
  QList<std::function<void(DevToolsPipe*, const Failure&)>> waiting_;
  bool starting_ = false;
  qint64 pid_ = 0;
  void answerWaiting(DevToolsPipe* pipe, const Failure& failure);
};

// The reason of a Failure as the user reads it: "the browser could not be
// started: <reason>" from the language file.
QString BrowserFailureText(const core::TLanguage& language, const CatcherBrowser::Failure& failure);

}  // namespace tarrivo::catcher
