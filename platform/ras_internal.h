#pragma once
// Pieces shared by the dial-up backend (platform/ras_system.cpp) and the line
// helper program (platform/ras_line.cpp, run as "linesim"): the phone book,
// the password file, the state file of a live connection and the simulated
// traffic model. Not for use outside platform/ and tools/linesim.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ras.h"

namespace tarrivo::platform::rasimpl {

// --- Phone book.
struct PhonebookEntry {
  std::string name;
  std::string phoneNumber;
  std::string userName;
  std::string areaCode;
  DWORD countryCode = 0;
  std::string device;  // "sim" or "pppd:<peer>"
  std::string deviceType;
  std::string deviceName;
  std::vector<std::pair<std::string, std::string>> settings;  // the device's own keys
};

// An empty name means the default phone book; a relative path is taken
// against the program directory.
std::string phonebookPath(std::string_view phonebook);
// Entries that can be used, in file order. Damaged sections (bad names,
// names seen before, no usable device) are skipped.
std::vector<PhonebookEntry> loadEntries(const std::string& path);
std::optional<PhonebookEntry> loadEntry(const std::string& path, std::string_view name);
// "sim", or "pppd:" followed by a peer name made of letters, digits, ".",
// "_" and "-" (not starting with "."): pppd looks the peer up as a file.
bool isValidDevice(std::string_view device);
std::string pppdPeer(std::string_view device);  // "" unless a pppd device
std::string setting(const PhonebookEntry& entry, std::string_view key, std::string_view def = {});

// Serialises read-modify-write of a phone book (or its password file) among
// the programs of this runtime directory.
class PhonebookLock {
 public:
  explicit PhonebookLock(const std::string& path);
  ~PhonebookLock();
  PhonebookLock(const PhonebookLock&) = delete;
  PhonebookLock& operator=(const PhonebookLock&) = delete;

 private:
  int fd_ = -1;
};

DWORD writeEntry(const std::string& path, std::string_view name, const RASENTRYA& entry);
DWORD writeUserName(const std::string& path, std::string_view name, std::string_view userName);
DWORD removeEntry(const std::string& path, std::string_view name);

// Where the default phone book and its password file stand, for the system
// backend's entriesVersion(): their folder is watched (DirectoryWatch) and
// the number changes with each report about either file, another phone
// book path or code page. Without a watch, or while either file is a
// symbolic link (its target's changes are not reported), a new number each
// call.
std::uint64_t phonebookVersion();

// Passwords, kept hex-encoded (exact bytes) in an owner-only INI file.
std::optional<std::string> loadPassword(const std::string& phonebook, std::string_view name);
// nullopt removes the password.
bool storePassword(const std::string& phonebook, std::string_view name, const std::optional<std::string>& password);

// --- Live connections.
// <runtime dir>/ras; created on demand. Empty when there is no runtime dir.
std::string stateDir();
std::string stateFile(const std::string& dir, HRASCONN handle);
std::string lockFile(const std::string& dir, HRASCONN handle);
// A new handle, never given out before in this directory.
HRASCONN allocateHandle(const std::string& dir);

// Milliseconds of CLOCK_BOOTTIME: one time base for every process of the
// machine, unaffected by changes of the wall clock.
std::int64_t bootMs();

struct SimTraffic {
  std::uint64_t rxRate = 0;  // bytes per second
  std::uint64_t txRate = 0;
  std::uint64_t idleEvery = 0;  // seconds of traffic before each idle spell (0: never idle)
  std::uint64_t idleFor = 0;    // seconds of each idle spell
};
// Bytes moved `elapsedMs` after the connection came up.
std::pair<std::uint64_t, std::uint64_t> simBytes(const SimTraffic& traffic, std::int64_t elapsedMs);

struct LineState {
  HRASCONN handle = 0;
  std::int64_t pid = 0;
  std::string entry;
  std::string phonebook;
  std::string device;
  std::string deviceType;
  std::string deviceName;
  RASCONNSTATE state = RASCS_OpenPort;
  DWORD error = 0;
  std::string clientIP;
  std::string serverIP;
  std::string interfaceName;  // pppd: the ppp interface
  DWORD bps = 0;
  std::int64_t startedMs = 0;    // bootMs() when the dial began
  std::int64_t connectedMs = 0;  // bootMs() when connected, 0 before
  SimTraffic traffic;            // sim: the counters follow this model
};

std::string formatState(const LineState& state);
bool parseState(std::string_view text, LineState* state);
// Atomic (temporary file + rename), mode 0600.
bool writeState(const std::string& dir, const LineState& state);

// Reads the state of a live connection. A connection whose helper is gone
// (its lock is free) is removed and reported as absent.
bool readLiveState(const std::string& dir, HRASCONN handle, LineState* state);
// Handles of every state file in the directory, ascending (oldest first).
std::vector<HRASCONN> listHandles(const std::string& dir);

// The live connections (oldest first) and the state of one, as the backend
// answers them (ras_watch.cpp): each state file is read once and what it
// says kept while the state folder reports no change, so the questions of
// one tick cost at most one read of each file, and none while nothing
// changed. The folder is made once and looked for again only after it went
// away. Without change reports (no inotify) every question reads the files.
std::vector<LineState> liveConnections();
bool liveState(HRASCONN handle, LineState* state);

// Counters of a live connection: sim from its model, pppd from
// <TARRIVO_SYSNET or /sys/class/net>/<interface>/statistics.
RAS_STATS statisticsOf(const LineState& state);

// The helper program's main: "linesim --statedir DIR --handle H --phonebook
// PATH --entry NAME". Talks to the dialler on stdout:
// "ready" or "fail <code>", then "state <n> <error>" lines until the dial ends.
int runLineHelper(int argc, char** argv);

// The system backend together with the installed provider (platform/ras_combined.cpp):
// the system backend alone while no provider is installed.
RasBackend& combinedRasBackend();

}  // namespace tarrivo::platform::rasimpl
