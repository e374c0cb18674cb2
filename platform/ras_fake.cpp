/*
 * Keeps an in-memory phone book and connection list that answer the RAS calls while a FakeRas
 * exists. A dial picks a script for its entry, adds a connection in RASCS_OpenPort and queues one
 * notification per scripted state. deliverNotifications, or dial itself under auto delivery,
 * applies those to the connection and runs the notifier. Calls are counted by function name in
 * calls_, and several consult failures_ first, so a test can inject errors and check what was
 * called. Each public method locks the recursive mutex_, and notifiers run with it released.
 */
#include "platform/ras_fake.h"

#include <algorithm>

#include "platform/textutil.h"

namespace tarrivo::platform {

// The constructor stores the backend that was current so the destructor can put it back; fakes
// must therefore be destroyed in reverse order of construction, or a backend that no longer exists
// is restored.
FakeRas::FakeRas() : previous_(&rasBackend()) {
  // The system backend is the default: remember "none injected" as null.
  if (previous_ == &systemRasBackend()) previous_ = nullptr;
  setRasBackend(this);
}

FakeRas::~FakeRas() { setRasBackend(previous_); }

void FakeRas::addEntry(FakeRasEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void FakeRas::clearEntries() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// Scripts queue under the lowered entry name. dial takes the front one but leaves the last in
// place, so scripting A then B gives A, B, B, B over four dials.
void FakeRas::scriptDial(std::string_view entryName, std::vector<RASCONNSTATE> states, DWORD error) {
  std::lock_guard lock(mutex_);
  scripts_[lowered(entryName)].push_back(Script{std::move(states), error});
}

// One-shot: the next dial returns this code before the entry is looked up. The call is still
// counted and its params recorded, and then the failure is cleared.
void FakeRas::failNextDial(DWORD error) {
  std::lock_guard lock(mutex_);
  nextDialFailure_ = error;
}

// failure() returns 0 for a name with no entry, so erasing on 0 is the same as never having set
// one.
void FakeRas::failCall(std::string_view function, DWORD error) {
  std::lock_guard lock(mutex_);
  if (error == 0)
    failures_.erase(std::string(function));
  else
    failures_[std::string(function)] = error;
}

// Does nothing for a connection already hung up or dropped. A non-zero error ends the dial by
// removing the connection, so later status calls for the handle return RAS_ERROR_INVALID_HANDLE.
void FakeRas::applyNotification(const Notification& n) {
  std::lock_guard lock(mutex_);
  Connection* c = find(n.handle);
  if (!c) return;
  c->state = n.state;
  c->error = n.error;
  if (n.error != 0) {
    // A failed dial leaves no connection behind.
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [&](const Connection& x) { return x.handle == n.handle; }),
                       connections_.end());
  }
}

// Notifications are taken one at a time in queue order, and the queue is checked again after each.
// Anything queued meanwhile, such as by a notifier that dials again, is delivered in the same
// call. Notifications for a connection that is gone are discarded and not counted.
std::size_t FakeRas::deliverNotifications() {
  std::size_t count = 0;
  for (;;) {
    Notification n;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      n = queue_.front();
      queue_.erase(queue_.begin());
      const Connection* c = find(n.handle);
      if (!c || c->cancelled) continue;
    }
    // The lock was released, so applyNotification looks the connection up again.
    applyNotification(n);
    // Outside the lock: the notifier may call back into the fake.
    if (n.notifier) n.notifier(WM_RASDIALEVENT, n.state, n.error);
    ++count;
  }
  return count;
}

void FakeRas::setAutoDeliver(bool on) {
  std::lock_guard lock(mutex_);
  autoDeliver_ = on;
}

std::size_t FakeRas::pendingNotifications() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

// Shares nextHandle_ with dial, so no handle repeats. Device fields come from a matching entry, or
// else the same defaults FakeRasEntry has. No notification is queued.
HRASCONN FakeRas::addConnection(std::string_view entryName, RASCONNSTATE state) {
  std::lock_guard lock(mutex_);
  Connection c;
  c.handle = nextHandle_++;
  c.entryName = std::string(entryName);
  if (const FakeRasEntry* e = findEntry(entryName)) {
    c.device = e->device;
    c.deviceType = e->deviceType;
    c.deviceName = e->deviceName;
  } else {
    c.device = "sim";
    c.deviceType = "modem";
    c.deviceName = "Fake Modem";
  }
  c.state = state;
  connections_.push_back(c);
  return c.handle;
}

// Unlike a delivered notification, a non-zero error here leaves the connection in the list.
void FakeRas::setState(HRASCONN handle, RASCONNSTATE state, DWORD error) {
  std::lock_guard lock(mutex_);
  if (Connection* c = find(handle)) {
    c->state = state;
    c->error = error;
  }
}

void FakeRas::setDevice(HRASCONN handle, std::string deviceType, std::string deviceName) {
  std::lock_guard lock(mutex_);
  if (Connection* c = find(handle)) {
    c->deviceType = std::move(deviceType);
    c->deviceName = std::move(deviceName);
  }
}

void FakeRas::setProjection(HRASCONN handle, std::string clientIP, std::string serverIP) {
  std::lock_guard lock(mutex_);
  if (Connection* c = find(handle)) {
    c->clientIP = std::move(clientIP);
    c->serverIP = std::move(serverIP);
  }
}

void FakeRas::setStatistics(HRASCONN handle, const RAS_STATS& stats) {
  std::lock_guard lock(mutex_);
  if (Connection* c = find(handle)) c->stats = stats;
}

// Example: dwBytesRcved at 0xFFFFFFF0 plus 0x20 received gives 0x10. The duration is in
// milliseconds, and getConnectionInfo turns it into seconds.
void FakeRas::addTraffic(HRASCONN handle, DWORD received, DWORD sent, DWORD milliseconds) {
  std::lock_guard lock(mutex_);
  if (Connection* c = find(handle)) {
    c->stats.dwBytesRcved += received;  // unsigned: wraps at 32 bits
    c->stats.dwBytesXmited += sent;
    c->stats.dwConnectDuration += milliseconds;
  }
}

// Not recorded in hungUp_. Notifications still queued for the handle are skipped at delivery
// because the connection is gone.
void FakeRas::dropConnection(HRASCONN handle) {
  std::lock_guard lock(mutex_);
  connections_.erase(
      std::remove_if(connections_.begin(), connections_.end(), [&](const Connection& c) { return c.handle == handle; }),
      connections_.end());
}

void FakeRas::setStatisticsAvailable(bool available) {
  std::lock_guard lock(mutex_);
  statisticsAvailable_ = available;
}

int FakeRas::callCount(std::string_view function) const {
  std::lock_guard lock(mutex_);
  const auto it = calls_.find(function);
  return it == calls_.end() ? 0 : it->second;
}

// Every handle passed to hangUp once its failure check passed, in call order, including unknown
// handles and repeats.
std::vector<HRASCONN> FakeRas::hungUp() const {
  std::lock_guard lock(mutex_);
  return hungUp_;
}

std::optional<RASDIALPARAMSA> FakeRas::lastDialParams() const {
  std::lock_guard lock(mutex_);
  return lastDial_;
}

std::vector<HRASCONN> FakeRas::connectionHandles() const {
  std::lock_guard lock(mutex_);
  std::vector<HRASCONN> out;
  for (const auto& c : connections_) out.push_back(c.handle);
  return out;
}

bool FakeRas::isLive(HRASCONN handle) const {
  std::lock_guard lock(mutex_);
  return find(handle) != nullptr;
}

// The call is counted before the failure lookup, so a failed call still shows in callCount.
DWORD FakeRas::failure(std::string_view function) {
  ++calls_[std::string(function)];
  const auto it = failures_.find(function);
  return it == failures_.end() ? 0 : it->second;
}

// Linear search; the returned pointer stays valid only until connections_ next grows or shrinks.
FakeRas::Connection* FakeRas::find(HRASCONN handle) {
  for (auto& c : connections_)
    if (c.handle == handle) return &c;
  return nullptr;
}

const FakeRas::Connection* FakeRas::find(HRASCONN handle) const {
  for (const auto& c : connections_)
    if (c.handle == handle) return &c;
  return nullptr;
}

const FakeRasEntry* FakeRas::findEntry(std::string_view name) const {
  // The query is blank-stripped and lowered, and stored names are lowered only. The first match
  // wins, so an earlier entry hides a later one of the same name.
  const std::string key = lowered(stripBlanks(name));
  for (const auto& e : entries_)
    if (lowered(e.name) == key) return &e;
  return nullptr;
}

// --- RasBackend -------------------------------------------------------------

DWORD FakeRas::enumEntries(std::string_view, std::vector<RASENTRYNAMEA>* entries) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasEnumEntriesA")) return rc;
  // Appends to whatever entries already holds. Like every method of the fake, it ignores the
  // phonebook argument.
  for (const auto& e : entries_) {
    RASENTRYNAMEA n;
    n.szEntryName = e.name;
    entries->push_back(std::move(n));
  }
  return 0;
}

DWORD FakeRas::getEntryProperties(std::string_view, std::string_view entryName, RASENTRYA* entry) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasGetEntryPropertiesA")) return rc;
  const FakeRasEntry* e = findEntry(entryName);
  if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  entry->szLocalPhoneNumber = e->phoneNumber;
  entry->szDeviceType = e->deviceType;
  entry->szDeviceName = e->deviceName;
  entry->device = e->device;
  return 0;
}

DWORD FakeRas::setEntryProperties(std::string_view, std::string_view entryName, const RASENTRYA& entry) {
  std::lock_guard lock(mutex_);
  ++calls_["RasSetEntryPropertiesA"];
  // An unknown name creates an entry whose passwordStored starts false, unlike the FakeRasEntry
  // default, so a new entry has no saved password. No configured failure applies to this call.
  FakeRasEntry* target = const_cast<FakeRasEntry*>(findEntry(entryName));
  if (!target) {
    entries_.push_back(FakeRasEntry{});
    target = &entries_.back();
    target->name = std::string(entryName);
    target->passwordStored = false;
  }
  target->phoneNumber = entry.szLocalPhoneNumber;
  target->deviceType = entry.szDeviceType;
  target->deviceName = entry.szDeviceName;
  target->device = entry.device;
  return 0;
}

DWORD FakeRas::getEntryDialParams(std::string_view, RASDIALPARAMSA* params, bool* passwordStored) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasGetEntryDialParamsA")) return rc;
  const FakeRasEntry* e = findEntry(params->szEntryName);
  if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  params->szUserName = e->userName;
  // The password is given only when marked stored; otherwise it comes back empty.
  params->szPassword = e->passwordStored ? e->password : std::string();
  *passwordStored = e->passwordStored;
  return 0;
}

DWORD FakeRas::setEntryDialParams(std::string_view, const RASDIALPARAMSA& params, bool removePassword) {
  std::lock_guard lock(mutex_);
  ++calls_["RasSetEntryDialParamsA"];
  FakeRasEntry* e = const_cast<FakeRasEntry*>(findEntry(params.szEntryName));
  // Unlike setEntryProperties, an unknown name is not created.
  if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  e->userName = params.szUserName;
  e->passwordStored = !removePassword;
  e->password = removePassword ? std::string() : params.szPassword;
  return 0;
}

DWORD FakeRas::deleteEntry(std::string_view, std::string_view entryName) {
  std::lock_guard lock(mutex_);
  ++calls_["RasDeleteEntryA"];
  // Removes every entry that matches, so duplicates go together; not found is returned only if
  // nothing was removed.
  const std::string key = lowered(stripBlanks(entryName));
  const auto before = entries_.size();
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [&](const FakeRasEntry& e) { return lowered(e.name) == key; }),
      entries_.end());
  return entries_.size() == before ? ERROR_CANNOT_FIND_PHONEBOOK_ENTRY : 0;
}

DWORD FakeRas::dial(std::string_view, const RASDIALPARAMSA& params, RasDialFunc notifier, HRASCONN* handle) {
  bool deliverNow = false;
  {
    std::lock_guard lock(mutex_);
    ++calls_["RasDialA"];
    // Recorded before any failure, so lastDialParams shows even a dial that failed at once.
    lastDial_ = params;
    if (nextDialFailure_) {
      const DWORD rc = *nextDialFailure_;
      nextDialFailure_.reset();
      return rc;
    }
    const FakeRasEntry* e = findEntry(params.szEntryName);
    if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;

    Script script{std::vector<RASCONNSTATE>(std::begin(kRasDialSequence), std::end(kRasDialSequence)), 0};
    if (auto it = scripts_.find(lowered(e->name)); it != scripts_.end() && !it->second.empty()) {
      script = it->second.front();
      if (it->second.size() > 1) it->second.erase(it->second.begin());
    }
    Connection c;
    c.handle = nextHandle_++;
    c.entryName = e->name;
    c.device = e->device;
    c.deviceType = e->deviceType;
    c.deviceName = e->deviceName;
    c.state = RASCS_OpenPort;
    connections_.push_back(c);
    // The script's error rides on the last state only. An empty script with an error still queues
    // one RASCS_OpenPort notification carrying it. An empty script without one queues nothing, and
    // the connection stays in RASCS_OpenPort.
    for (std::size_t i = 0; i < script.states.size(); ++i) {
      const bool last = i + 1 == script.states.size();
      queue_.push_back(Notification{c.handle, script.states[i], last ? script.error : 0, last, notifier});
    }
    if (script.states.empty() && script.error != 0)
      queue_.push_back(Notification{c.handle, RASCS_OpenPort, script.error, true, notifier});
    *handle = c.handle;
    deliverNow = autoDeliver_;
  }
  // Delivery runs after the lock is released, so notifiers called from it can use the fake.
  if (deliverNow) deliverNotifications();
  return 0;
}

DWORD FakeRas::hangUp(HRASCONN handle) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasHangUpA")) return rc;
  // The handle is recorded, and 0 is returned, even when it names no connection.
  hungUp_.push_back(handle);
  Connection* c = find(handle);
  if (!c) return 0;
  c->cancelled = true;
  connections_.erase(
      std::remove_if(connections_.begin(), connections_.end(), [&](const Connection& x) { return x.handle == handle; }),
      connections_.end());
  // Notifications still queued for it are dropped.
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Notification& n) { return n.handle == handle; }),
               queue_.end());
  return 0;
}

DWORD FakeRas::enumConnections(std::vector<RASCONNA>* connections) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasEnumConnectionsA")) return rc;
  // Connections still dialling are listed too, in the order they were made.
  for (const auto& c : connections_) {
    RASCONNA r;
    r.hrasconn = c.handle;
    r.szEntryName = c.entryName;
    r.szDeviceType = c.deviceType;
    r.szDeviceName = c.deviceName;
    connections->push_back(std::move(r));
  }
  return 0;
}

DWORD FakeRas::getConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasGetConnectStatusA")) return rc;
  const Connection* c = find(handle);
  if (!c) return RAS_ERROR_INVALID_HANDLE;
  status->rasconnstate = c->state;
  status->dwError = c->error;
  status->szDeviceType = c->deviceType;
  status->szDeviceName = c->deviceName;
  return 0;
}

DWORD FakeRas::getProjectionInfo(HRASCONN handle, RASPPPIPA* info) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasGetProjectionInfoA")) return rc;
  const Connection* c = find(handle);
  if (!c) return RAS_ERROR_INVALID_HANDLE;
  // The addresses are the Connection defaults unless setProjection changed them. They are given
  // only once the connection is in RASCS_Connected.
  if (c->state != RASCS_Connected) return ERROR_PROJECTION_NOT_COMPLETE;
  info->szIpAddress = c->clientIP;
  info->szServerIpAddress = c->serverIP;
  return 0;
}

DWORD FakeRas::getConnectionStatistics(HRASCONN handle, RAS_STATS* stats) {
  std::lock_guard lock(mutex_);
  if (DWORD rc = failure("RasGetConnectionStatistics")) return rc;
  const Connection* c = find(handle);
  if (!c) return RAS_ERROR_INVALID_HANDLE;
  *stats = c->stats;
  return 0;
}

bool FakeRas::hasConnectionStatistics() {
  {
    std::lock_guard lock(mutex_);
    // A value set by setStatisticsAvailable wins; otherwise the system backend answers.
    if (statisticsAvailable_) return *statisticsAvailable_;
  }
  return systemRasBackend().hasConnectionStatistics();
}

bool FakeRas::getConnectionInfo(HRASCONN handle, RasConnectionInfo* info) {
  // Neither counted nor subject to failCall; returns false for an unknown handle.
  std::lock_guard lock(mutex_);
  const Connection* c = find(handle);
  if (!c) return false;
  info->handle = c->handle;
  info->entryName = c->entryName;
  info->device = c->device;
  info->deviceType = c->deviceType;
  info->deviceName = c->deviceName;
  info->state = c->state;
  info->error = c->error;
  info->clientIP = c->clientIP;
  info->serverIP = c->serverIP;
  info->stats = c->stats;
  // Example: a dwConnectDuration of 2500 ms gives 2.5 connected seconds.
  info->connectedSeconds = c->stats.dwConnectDuration / 1000.0;
  return true;
}

}  // namespace tarrivo::platform
