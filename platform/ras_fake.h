#pragma once
// In-process dial-up double for unit tests: a phone book and connections held
// in memory, dials that follow a script, counters and failures set by the
// test. Constructing a FakeRas makes it the current RAS backend; destroying
// it restores the previous one.
//
// Notifications of RasDialA are queued and run by deliverNotifications() on
// the test's thread (so a test decides when the "RAS thread" speaks), unless
// setAutoDeliver(true) asks for them to run inside RasDialA itself (which a
// synchronous RasDialA, one without a notifier, needs).

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ras.h"

namespace tarrivo::platform {

struct FakeRasEntry {
  std::string name;
  std::string phoneNumber{};
  std::string userName{};
  std::string password{};
  bool passwordStored = true;
  std::string deviceType = "modem";
  std::string deviceName = "Fake Modem";
  std::string device = "sim";
};

class FakeRas final : public RasBackend {
 public:
  FakeRas();
  ~FakeRas() override;
  FakeRas(const FakeRas&) = delete;
  FakeRas& operator=(const FakeRas&) = delete;

  // --- Phone book.
  void addEntry(FakeRasEntry entry);
  void clearEntries();

  // --- Dial scripts. A dial of `entryName` reports `states` in order; a
  // non-zero `error` is reported with the last state and ends the dial
  // (the connection disappears). The default script (no script for the
  // entry) is kRasDialSequence without error. A script is used once per
  // dial and the scripts of an entry are used in the order they were given;
  // the last one stays.
  void scriptDial(std::string_view entryName, std::vector<RASCONNSTATE> states, DWORD error = 0);
  // The next RasDialA fails at once with `error` (no handle).
  void failNextDial(DWORD error);
  // Every call of `function` ("RasEnumConnectionsA", "RasGetConnectStatusA",
  // "RasGetProjectionInfoA", "RasHangUpA", "RasEnumEntriesA",
  // "RasGetEntryDialParamsA", "RasGetEntryPropertiesA",
  // "RasGetConnectionStatistics") answers `error`; 0 removes the failure.
  void failCall(std::string_view function, DWORD error);

  // Runs the queued notifier calls on this thread; returns how many ran.
  std::size_t deliverNotifications();
  void setAutoDeliver(bool on);
  std::size_t pendingNotifications() const;

  // --- Connections.
  // A connection that appears as if dialled by another program.
  HRASCONN addConnection(std::string_view entryName, RASCONNSTATE state = RASCS_Connected);
  void setState(HRASCONN handle, RASCONNSTATE state, DWORD error = 0);
  void setDevice(HRASCONN handle, std::string deviceType, std::string deviceName);
  void setProjection(HRASCONN handle, std::string clientIP, std::string serverIP);
  void setStatistics(HRASCONN handle, const RAS_STATS& stats);
  // Adds to the byte counters and the duration (32-bit wrap as real counters).
  void addTraffic(HRASCONN handle, DWORD received, DWORD sent, DWORD milliseconds = 0);
  // The remote end hangs up: the connection disappears from the list.
  void dropConnection(HRASCONN handle);
  // Whether RasGetConnectionStatistics can be looked up. Unless set, it
  // follows the OS version (GetVersionExA), as the real lookup does.
  void setStatisticsAvailable(bool available);

  // --- What the code under test did.
  int callCount(std::string_view function) const;
  std::vector<HRASCONN> hungUp() const;
  std::optional<RASDIALPARAMSA> lastDialParams() const;
  std::vector<HRASCONN> connectionHandles() const;
  bool isLive(HRASCONN handle) const;

  // --- RasBackend.
  DWORD enumEntries(std::string_view phonebook, std::vector<RASENTRYNAMEA>* entries) override;
  DWORD getEntryProperties(std::string_view phonebook, std::string_view entryName, RASENTRYA* entry) override;
  DWORD setEntryProperties(std::string_view phonebook, std::string_view entryName, const RASENTRYA& entry) override;
  DWORD getEntryDialParams(std::string_view phonebook, RASDIALPARAMSA* params, bool* passwordStored) override;
  DWORD setEntryDialParams(std::string_view phonebook, const RASDIALPARAMSA& params, bool removePassword) override;
  DWORD deleteEntry(std::string_view phonebook, std::string_view entryName) override;
  DWORD dial(std::string_view phonebook, const RASDIALPARAMSA& params, RasDialFunc notifier, HRASCONN* handle) override;
  DWORD hangUp(HRASCONN handle) override;
  DWORD enumConnections(std::vector<RASCONNA>* connections) override;
  DWORD getConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) override;
  DWORD getProjectionInfo(HRASCONN handle, RASPPPIPA* info) override;
  DWORD getConnectionStatistics(HRASCONN handle, RAS_STATS* stats) override;
  bool hasConnectionStatistics() override;
  bool getConnectionInfo(HRASCONN handle, RasConnectionInfo* info) override;

 private:
  struct Connection {
    HRASCONN handle = 0;
    std::string entryName;
    std::string device;
    std::string deviceType;
    std::string deviceName;
    RASCONNSTATE state = RASCS_OpenPort;
    DWORD error = 0;
    std::string clientIP = "10.0.0.2";
    std::string serverIP = "10.0.0.1";
    RAS_STATS stats;
    bool cancelled = false;  // hung up: queued notifications are dropped
  };
  struct Script {
    std::vector<RASCONNSTATE> states;
    DWORD error = 0;
  };
  struct Notification {
    HRASCONN handle = 0;
    RASCONNSTATE state = 0;
    DWORD error = 0;
    bool last = false;
    RasDialFunc notifier;
  };

  DWORD failure(std::string_view function);  // counts the call; the configured failure or 0
  Connection* find(HRASCONN handle);
  const Connection* find(HRASCONN handle) const;
  const FakeRasEntry* findEntry(std::string_view name) const;
  void applyNotification(const Notification& n);

  RasBackend* previous_ = nullptr;
  mutable std::recursive_mutex mutex_;
  std::vector<FakeRasEntry> entries_;
  std::map<std::string, std::vector<Script>> scripts_;
  std::optional<DWORD> nextDialFailure_;
  std::map<std::string, DWORD, std::less<>> failures_;
  std::map<std::string, int, std::less<>> calls_;
  std::vector<Notification> queue_;
  bool autoDeliver_ = false;
  std::vector<Connection> connections_;
  std::vector<HRASCONN> hungUp_;
  std::optional<RASDIALPARAMSA> lastDial_;
  HRASCONN nextHandle_ = 0x1001;
  std::optional<bool> statisticsAvailable_;
};

}  // namespace tarrivo::platform
