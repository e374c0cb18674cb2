// State files of live connections and the counters they yield.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/fileio.h"
#include "platform/filelock.h"
#include "platform/paths.h"
#include "platform/ras_internal.h"

namespace tarrivo::platform::rasimpl {
namespace {

// Parses the whole text as a decimal number of type T. Empty text, a leading space or sign,
// trailing characters and values out of range all fail and leave *out untouched. For example, "12"
// gives 12, while "12x" and "12 " fail.
template <typename T>
bool number(std::string_view text, T* out) {
  T v{};
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  *out = v;
  return true;
}

// Texts in the state file stay on one line.
std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

// Reads one counter file and drops trailing newlines and spaces, so "12345\n" gives 12345. An
// unreadable file or text that is not a number yields 0 instead of an error.
std::uint64_t readCounter(const std::string& path) {
  std::string text;
  if (!readWholeFile(path, &text)) return 0;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::uint64_t v = 0;
  return number(text, &v) ? v : 0;
}

}  // namespace

// Builds the state directory as the runtime directory plus "/ras", creating it with mode 0700 when
// it is missing. An empty result means there is no usable directory, and readLiveState and
// listHandles return nothing for it.
std::string stateDir() {
  const std::string run = runtimeDir();
  if (run.empty()) return {};
  std::string dir = run + "/ras";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return dir;
}

// The file name is the decimal handle, so handle 42 becomes dir/42.conn. listHandles turns these
// names back into handles.
std::string stateFile(const std::string& dir, HRASCONN handle) { return dir + "/" + std::to_string(handle) + ".conn"; }

std::string lockFile(const std::string& dir, HRASCONN handle) { return dir + "/" + std::to_string(handle) + ".lock"; }

// Reads the last issued handle from handles.seq and returns the larger of it and the clock seed,
// plus one, then writes that value back. For example, at bootMs 5000 the seed is 5000000: a stored
// 4000000 gives 5000001, and a stored 6000000 gives 6000001. Text that is missing or not a number
// counts as 0, and 0 is returned on failure.
HRASCONN allocateHandle(const std::string& dir) {
  const int fd = openLocked(dir + "/handles.seq");
  if (fd < 0) return 0;
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  std::uint64_t last = 0;
  if (n > 0) {
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    number(text, &last);
  }
  // Start from the clock so that a removed sequence file cannot bring an
  // old handle back while another program still remembers it.
  const auto seed = static_cast<std::uint64_t>(bootMs()) * 1000;
  HRASCONN next = (last >= seed ? last : seed) + 1;
  const std::string text = std::to_string(next) + "\n";
  // If the new value cannot be stored, 0 is returned, so a handle that was not recorded is never
  // handed out.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) next = 0;
  close(fd);
  return next;
}

// Returns milliseconds since boot. CLOCK_BOOTTIME keeps counting through suspend, so connection
// durations include sleep. For example, 12 s and 345678901 ns gives 12345.
std::int64_t bootMs() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Returns simulated received and sent bytes, with rates in bytes per second over the active time
// only. For example, idleEvery 2, idleFor 3 and 12000 ms give busy 2000 and cycle 5000, so whole
// is 2 and rest is 2000. Active time is 6000 ms, and an rxRate of 1000 yields 6000 bytes. A zero
// or negative elapsed time yields no bytes.
std::pair<std::uint64_t, std::uint64_t> simBytes(const SimTraffic& t, std::int64_t elapsedMs) {
  if (elapsedMs <= 0) return {0, 0};
  auto ms = static_cast<std::uint64_t>(elapsedMs);
  std::uint64_t activeMs = ms;
  if (t.idleEvery > 0 && t.idleFor > 0) {
    // A cycle is idleEvery seconds of traffic followed by idleFor seconds of silence.
    const std::uint64_t busy = t.idleEvery * 1000, cycle = (t.idleEvery + t.idleFor) * 1000;
    const std::uint64_t whole = ms / cycle, rest = ms % cycle;
    activeMs = whole * busy + (rest < busy ? rest : busy);
  }
  return {t.rxRate * activeMs / 1000, t.txRate * activeMs / 1000};
}

// Writes one key=value line per field, the format parseState reads back. oneLine keeps a text
// value from breaking into a second line that would be read as another key.
std::string formatState(const LineState& s) {
  std::ostringstream o;
  o << "handle=" << s.handle << "\n"
    << "pid=" << s.pid << "\n"
    << "entry=" << oneLine(s.entry) << "\n"
    << "phonebook=" << oneLine(s.phonebook) << "\n"
    << "device=" << oneLine(s.device) << "\n"
    << "deviceType=" << oneLine(s.deviceType) << "\n"
    << "deviceName=" << oneLine(s.deviceName) << "\n"
    << "state=" << s.state << "\n"
    << "error=" << s.error << "\n"
    << "clientIP=" << oneLine(s.clientIP) << "\n"
    << "serverIP=" << oneLine(s.serverIP) << "\n"
    << "interface=" << oneLine(s.interfaceName) << "\n"
    << "bps=" << s.bps << "\n"
    << "startedMs=" << s.startedMs << "\n"
    << "connectedMs=" << s.connectedMs << "\n"
    << "rxRate=" << s.traffic.rxRate << "\n"
    << "txRate=" << s.traffic.txRate << "\n"
    << "idleEvery=" << s.traffic.idleEvery << "\n"
    << "idleFor=" << s.traffic.idleFor << "\n";
  return o.str();
}

// Lines without '=' and unknown keys are skipped, and a repeated key takes its last value. A
// number that does not parse leaves that field at its default. Parsing fails only without a
// nonzero handle, and then *s is left untouched.
bool parseState(std::string_view text, LineState* s) {
  LineState out;
  bool haveHandle = false;
  while (!text.empty()) {
    auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "handle")
      haveHandle = number(value, &out.handle);
    else if (key == "pid")
      number(value, &out.pid);
    else if (key == "entry")
      out.entry = value;
    else if (key == "phonebook")
      out.phonebook = value;
    else if (key == "device")
      out.device = value;
    else if (key == "deviceType")
      out.deviceType = value;
    else if (key == "deviceName")
      out.deviceName = value;
    else if (key == "state")
      number(value, &out.state);
    else if (key == "error")
      number(value, &out.error);
    else if (key == "clientIP")
      out.clientIP = value;
    else if (key == "serverIP")
      out.serverIP = value;
    else if (key == "interface")
      out.interfaceName = value;
    else if (key == "bps")
      number(value, &out.bps);
    else if (key == "startedMs")
      number(value, &out.startedMs);
    else if (key == "connectedMs")
      number(value, &out.connectedMs);
    else if (key == "rxRate")
      number(value, &out.traffic.rxRate);
    else if (key == "txRate")
      number(value, &out.traffic.txRate);
    else if (key == "idleEvery")
      number(value, &out.traffic.idleEvery);
    else if (key == "idleFor")
      number(value, &out.traffic.idleFor);
  }
  if (!haveHandle || out.handle == 0) return false;
  *s = std::move(out);
  return true;
}

// The state file is named after state.handle and written through writeFileReplacing with mode
// 0600.
bool writeState(const std::string& dir, const LineState& state) {
  const std::string target = stateFile(dir, state.handle);
  // Live-connection state in the runtime directory: it need not outlive a power loss.
  return writeFileReplacing(target, formatState(state), 0600, /*flush=*/false);
}

// A live helper holds the lock file. If a shared non-blocking lock can be taken, nobody holds it,
// the connection is stale, and its files are removed. The probing descriptor is closed at once, so
// this call keeps no lock. State whose handle does not match the file name is rejected.
bool readLiveState(const std::string& dir, HRASCONN handle, LineState* state) {
  if (dir.empty() || handle == 0) return false;
  const std::string conn = stateFile(dir, handle), lock = lockFile(dir, handle);
  const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No lock file: either not started yet (no state file either) or the
    // helper's files were half removed.
    unlink(conn.c_str());
    return false;
  }
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    // Nobody holds the helper's lock: the helper is gone. Clear what it
    // left so no program lists a ghost connection.
    unlink(conn.c_str());
    unlink(lock.c_str());
    close(fd);
    return false;
  }
  close(fd);
  std::string text;
  if (!readWholeFile(conn, &text)) return false;
  LineState s;
  if (!parseState(text, &s) || s.handle != handle) return false;
  *state = std::move(s);
  return true;
}

// Collects handles from file names of the form "<number>.conn" and returns them in ascending
// order. Names such as ".conn", "x.conn" or "0.conn" are skipped. Liveness is not checked here:
// readLiveState does that.
std::vector<HRASCONN> listHandles(const std::string& dir) {
  std::vector<HRASCONN> out;
  if (dir.empty()) return out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (const dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= 5 || name.substr(name.size() - 5) != ".conn") continue;
    HRASCONN h = 0;
    if (number(name.substr(0, name.size() - 5), &h) && h != 0) out.push_back(h);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// All counters stay zero unless the line is in RASCS_Connected and connectedMs is set. The
// duration is milliseconds since connectedMs, clamped at zero.
RAS_STATS statisticsOf(const LineState& s) {
  RAS_STATS st;
  if (s.connectedMs == 0 || s.state != RASCS_Connected) return st;
  const std::int64_t elapsed = bootMs() - s.connectedMs;
  st.dwConnectDuration = static_cast<DWORD>(elapsed > 0 ? elapsed : 0);
  st.dwBps = s.bps;
  if (s.device == "sim") {
    const auto [rx, tx] = simBytes(s.traffic, elapsed);
    // The counters are 32 bits wide and wrap, as on Windows.
    st.dwBytesRcved = static_cast<DWORD>(rx);
    st.dwBytesXmited = static_cast<DWORD>(tx);
    // Whole frames of about 1500 bytes, so frame counts move with the bytes.
    st.dwFramesRcved = static_cast<DWORD>((rx + 1499) / 1500);
    st.dwFramesXmited = static_cast<DWORD>((tx + 1499) / 1500);
  } else if (!s.interfaceName.empty() && s.interfaceName.find('/') == std::string::npos &&
             s.interfaceName.front() != '.') {
    const char* root = std::getenv("TARRIVO_SYSNET");
    const std::string base =
        std::string(root && *root ? root : "/sys/class/net") + "/" + s.interfaceName + "/statistics/";
    st.dwBytesRcved = static_cast<DWORD>(readCounter(base + "rx_bytes"));
    st.dwBytesXmited = static_cast<DWORD>(readCounter(base + "tx_bytes"));
    st.dwFramesRcved = static_cast<DWORD>(readCounter(base + "rx_packets"));
    st.dwFramesXmited = static_cast<DWORD>(readCounter(base + "tx_packets"));
    st.dwCrcErr = static_cast<DWORD>(readCounter(base + "rx_crc_errors"));
    st.dwFramingErr = static_cast<DWORD>(readCounter(base + "rx_frame_errors"));
    st.dwBufferOverrunErr = static_cast<DWORD>(readCounter(base + "rx_over_errors"));
  }
  return st;
}

}  // namespace tarrivo::platform::rasimpl
