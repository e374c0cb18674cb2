/*
 * Drives the monitor's three network features from one owner: news fetches and keep-alive fetches
 * each run on their own kit::Worker, and upgrade checks go through a single TfrmUpgrade created on
 * first use. Hosts come from SetHosts once it has been called, and otherwise from the settings
 * each time a fetch starts.
 */
#include "monitor/news/newsagent.h"

#include <QWidget>

#include "monitor/news/frmnews.h"
#include "monitor/news/newsstore.h"
#include "monitor/news/newsthreads.h"
#include "monitor/news/upgrade.h"

namespace tarrivo::monitor {

TNewsAgent::TNewsAgent(kit::HWND mainWindow, double ownVersion, QWidget* owner)
    : QObject(owner), mainWindow_(std::move(mainWindow)), ownVersion_(ownVersion), owner_(owner) {}

// Deletes the window only when it has no parent; a parented window is freed with its owner, and
// QPointer then reads null.
TNewsAgent::~TNewsAgent() {
  // The upgrade window lives until the monitor ends.
  if (upgrade_ && !upgrade_->parent()) delete upgrade_.data();
}

MakerHosts TNewsAgent::hosts() const { return hostsSet_ ? hosts_ : ReadMakerHosts(); }

void TNewsAgent::SetHosts(const MakerHosts& hosts) {
  hosts_ = hosts;
  hostsSet_ = true;
}

bool TNewsAgent::StartNewsThread() {
  const std::string host = hosts().news;
  // No news server set: the news are off.
  if (host.empty()) return false;
  // The job gets the host as it is now; later changes affect only the next start.
  return news_.start(TObtainNewsThread(host, mainWindow_));
}

std::string TNewsAgent::NewsToShow() const { return LatestNewsText(); }

void TNewsAgent::ShowNewsHistory() { TfrmNews::Execute(owner_); }

bool TNewsAgent::StartKeepAlive(const std::string& siteOnLine) {
  // An empty site starts no thread.
  if (KeepAliveAddress(siteOnLine).empty()) return false;
  return keepAlive_.start(TAccessSrvThread(siteOnLine));
}

bool TNewsAgent::UpgradeCheckRunning() const { return upgrade_ && upgrade_->CheckRunning(); }

bool TNewsAgent::CheckNewVersion() {
  // A check already running blocks a second one before any window is created.
  if (UpgradeCheckRunning()) return false;
  if (hosts().upgrade.empty()) return false;
  // Created once with the agent's owner as parent, then reused for later checks.
  if (!upgrade_) upgrade_ = new TfrmUpgrade(ownVersion_, owner_);
  return upgrade_->CheckNewVersion(hosts());
}

}  // namespace tarrivo::monitor
