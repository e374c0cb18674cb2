// tarrivo ras: a command-line dialer over the dial-up stand-in: create and
// list phone-book entries, dial, hang up, and show live connections.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection/ras.h"
#include "core/text/pub.h"
#include "platform/ras.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"
#ifdef TARRIVO_NETMAN
#include "netman/nmbackend.h"
#include "tools/tarrivo/qtconsole.h"
#endif

namespace tarrivo::cli {
namespace {

using Args = std::vector<std::string>;

using namespace tarrivo::platform;

// The code's text comes from the dial-up layer, so messages match what the dialer itself reports.
std::string errorText(DWORD code) {
  std::string text;
  RasGetErrorStringA(code, &text);
  return text;
}

// Every failure in this file exits with 1 after printing the code and its text.
int fail(DWORD code) {
  std::cerr << "error " << code << ": " << errorText(code) << "\n";
  return 1;
}

// "-" reads the secret from standard input, so it need not appear in the
// process list.
std::string secretArgument(const std::string& value) {
  // Any value but "-" is the secret itself.
  if (value != "-") return value;
  std::string line;
  std::getline(std::cin, line);
  // A trailing carriage return from a CRLF line is dropped so that it does not become part of the
  // secret.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Keys the phone book keeps for itself; --set cannot change them.
bool isReservedKey(std::string_view key) {
  // The comparison ignores case, so "phonenumber" is reserved as well; these keys are set through
  // their own options instead.
  for (std::string_view k :
       {"PhoneNumber", "UserName", "Device", "DeviceName", "DeviceType", "AreaCode", "CountryCode", "Password"})
    if (core::SameTextNoCase(k, key)) return true;
  return false;
}

bool validKey(std::string_view key) {
  // An empty key, or one that starts with ';' or '[', is refused.
  if (key.empty() || key.front() == ';' || key.front() == '[') return false;
  for (unsigned char c : key)
    if (c < 0x21 || c == '=' || c == ']' || c == 0x7F) return false;
  return true;
}

int rasNew(const Invocation& inv) {
  const std::string name = inv.operands[0];
  RASENTRYA entry;
  entry.device = "sim";
  std::string user;
  std::optional<std::string> password;
  // Options are taken in the order given, so a repeated single-value option keeps its last value
  // while each --set adds another key.
  for (const Invocation::Given& given : inv.given) {
    const std::string& opt = given.option;
    const std::string& value = given.words[0];
    if (opt == "--phone")
      entry.szLocalPhoneNumber = value;
    else if (opt == "--user")
      user = value;
    else if (opt == "--password")
      password = secretArgument(value);
    else if (opt == "--device")
      entry.device = value;
    else if (opt == "--type")
      entry.szDeviceType = value;
    else if (opt == "--device-name")
      entry.szDeviceName = value;
    else if (opt == "--set") {
      const auto eq = value.find('=');
      const std::string key = value.substr(0, eq);
      // A value without '=' leaves eq at npos; that case, a malformed key and a reserved key all
      // get the same usage error.
      if (eq == std::string::npos || !validKey(key) || isReservedKey(key)) {
        return UsageError(inv, "--set needs KEY=VALUE with a device key such as SimFail (got '" + value + "')");
      }
      entry.deviceSettings.emplace_back(key, value.substr(eq + 1));
    }
  }
  // The name is checked after the options, so a bad --set is reported before a bad name.
  if (!RasIsValidEntryName(name))
    return UsageError(inv, "'" + name +
                               "' cannot name an entry (1 to 256 characters, no brackets, no control "
                               "characters)");
  if (DWORD rc = RasSetEntryPropertiesA("", name, entry); rc != 0) {
    if (rc == ERROR_DEVICE_DOES_NOT_EXIST)
      std::cerr << "tarrivo: unknown device '" << entry.device << "' (use sim or pppd:PEER)\n";
    return fail(rc);
  }
  RASDIALPARAMSA params;
  params.szEntryName = name;
  params.szUserName = user;
  params.szPassword = password.value_or(std::string());
  // The last argument is true exactly when no --password was given, so the empty password set
  // above is not sent as the entry's password.
  if (DWORD rc = RasSetEntryDialParamsA("", params, !password.has_value()); rc != 0) return fail(rc);
  return 0;
}

int rasList(const Invocation& inv) {
  std::vector<RASENTRYNAMEA> entries;
  DWORD bytes = 0, count = 0;
  DWORD rc = RasEnumEntriesA("", &entries, &bytes, &count);
  // The first call may only report the size needed in bytes; the retry then fetches the entries,
  // and any other result is returned as it is.
  if (rc == ERROR_BUFFER_TOO_SMALL) rc = RasEnumEntriesA("", &entries, &bytes, &count);
  if (rc != 0) return fail(rc);
  if (inv.has("--json")) {
    JsonWriter j;
    j.beginArray();
    for (const auto& e : entries) j.beginObject().key("name").string(e.szEntryName).endObject();
    j.endArray();
    std::cout << j.text();
    return 0;
  }
  std::cout << "name\n";
  for (const auto& e : entries) std::cout << e.szEntryName << "\n";
  return 0;
}

std::vector<RASCONNA> liveConnections(DWORD* rcOut) {
  std::vector<RASCONNA> conns;
  DWORD bytes = 0, count = 0;
  DWORD rc = RasEnumConnectionsA(&conns, &bytes, &count);
  // Same two-step call as in rasList; rcOut carries the final result, and the vector is only
  // meaningful when it is 0.
  if (rc == ERROR_BUFFER_TOO_SMALL) rc = RasEnumConnectionsA(&conns, &bytes, &count);
  *rcOut = rc;
  return conns;
}

int rasDial(const Invocation& inv) {
  const Args& args = inv.operands;
  RASDIALPARAMSA params;
  params.szEntryName = args[0];
  bool stored = false;
  // Loads the entry's stored user and password first, so operands given after the name only
  // override them.
  if (DWORD rc = RasGetEntryDialParamsA("", &params, &stored); rc != 0) return fail(rc);
  if (args.size() >= 2) params.szUserName = args[1];
  if (args.size() >= 3) params.szPassword = secretArgument(args[2]);

  // Shared between the dial's callback and this thread; every access holds m.
  struct Progress {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    DWORD error = 0;
  } progress;

  // Ctrl-C while dialling hangs the line up instead of leaving it to come
  // up unwatched. Blocked before the dial so that no thread takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigset_t old;
  // Threads started after this inherit the blocked mask, so SIGINT and SIGTERM stay pending for
  // sigtimedwait below instead of being delivered to a thread.
  pthread_sigmask(SIG_BLOCK, &stop, &old);

  HRASCONN handle = 0;
  const DWORD rc = RasDialA(
      "", params,
      [&progress](unsigned, RASCONNSTATE state, DWORD error) {
        std::lock_guard lock(progress.m);
        // Once done is set, later callbacks are ignored, so the first error or the connection
        // decides the outcome.
        if (progress.done) return;
        if (error == 0) {
          std::cout << connection::RasStateTextLocal(state) << std::endl;
          // States without an error are only printed; the wait ends on an error or on reaching the
          // connected state.
          if (state != RASCS_Connected) return;
        }
        progress.done = true;
        progress.error = error;
        progress.cv.notify_all();
      },
      &handle);
  // The old mask is restored on every return path from here on.
  if (rc != 0) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return fail(rc);
  }
  int interrupted = 0;
  for (;;) {
    {
      std::unique_lock lock(progress.m);
      // Waits at most 100 ms for the dial to finish before checking for a pending signal.
      if (progress.cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return progress.done; })) break;
    }
    timespec zero{0, 0};
    // A zero timeout only polls: it returns a pending signal's number, or -1 when none is pending.
    const int sig = sigtimedwait(&stop, nullptr, &zero);
    if (sig > 0) {
      interrupted = sig;
      break;
    }
  }
  if (interrupted) {
    RasHangUpA(handle);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::cerr << "tarrivo: dial of " << args[0] << " cancelled\n";
    // Follows the shell's convention of 128 plus the signal: Ctrl-C (SIGINT, 2) exits 130.
    return 128 + interrupted;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  std::lock_guard lock(progress.m);
  if (progress.error != 0) {
    // A failed dial is hung up before the error is reported.
    RasHangUpA(handle);
    return fail(progress.error);
  }
  return 0;
}

int rasHangup(const Invocation& inv) {
  const Args& args = inv.operands;
  DWORD rc = 0;
  const auto conns = liveConnections(&rc);
  if (rc != 0) return fail(rc);
  bool found = false;
  int status = 0;
  for (const auto& c : conns) {
    // Without a name every live connection is hung up; with one the match ignores case.
    if (!args.empty() && !core::SameTextNoCase(c.szEntryName, args[0])) continue;
    found = true;
    // A failed hang-up sets the exit status to 1 but the loop goes on with the remaining
    // connections.
    if (DWORD h = RasHangUpA(c.hrasconn); h != 0) status = fail(h);
  }
  // A named connection that is not live exits kExitNothing rather than the error status.
  if (!args.empty() && !found) {
    std::cerr << "tarrivo: no connection of " << args[0] << "\n";
    return kExitNothing;
  }
  return status;
}

int rasStatus(const Invocation& inv) {
  const bool json = inv.has("--json");
  JsonWriter j;
  if (json)
    j.beginArray();
  else
    std::cout << "name\tstate\tdevice_type\tdevice_name\tclient_ip\tserver_ip\tbytes_received\tbytes_sent\tbps"
                 "\tseconds\n";
  DWORD rc = 0;
  const auto conns = liveConnections(&rc);
  if (rc != 0) return fail(rc);
  for (const auto& c : conns) {
    RASCONNSTATUSA status;
    // A connection whose status cannot be read is left out of the output instead of failing the
    // command.
    if (RasGetConnectStatusA(c.hrasconn, &status) != 0) continue;  // ended meanwhile
    RASPPPIPA ip;
    RasGetProjectionInfoA(c.hrasconn, RASP_PppIp, &ip);  // empty before the addresses are known
    RAS_STATS stats;
    RasGetConnectionStatistics(c.hrasconn, &stats);
    if (json) {
      j.beginObject().key("name").string(c.szEntryName);
      j.key("state").string(connection::RasStateTextLocal(status.rasconnstate));
      j.key("device_type").string(status.szDeviceType).key("device_name").string(status.szDeviceName);
      j.key("client_ip").string(ip.szIpAddress).key("server_ip").string(ip.szServerIpAddress);
      j.key("bytes_received").integer(stats.dwBytesRcved).key("bytes_sent").integer(stats.dwBytesXmited);
      // The duration is in milliseconds and is cut down to whole seconds: 65432 ms prints as 65.
      j.key("bps").integer(stats.dwBps).key("seconds").integer(stats.dwConnectDuration / 1000);
      j.endObject();
      continue;
    }
    std::cout << c.szEntryName << "\t" << connection::RasStateTextLocal(status.rasconnstate) << "\t"
              << status.szDeviceType << "\t" << status.szDeviceName << "\t" << ip.szIpAddress << "\t"
              << ip.szServerIpAddress << "\t" << stats.dwBytesRcved << "\t" << stats.dwBytesXmited << "\t"
              << stats.dwBps << "\t" << stats.dwConnectDuration / 1000 << "\n";
  }
  if (json) {
    j.endArray();
    std::cout << j.text();
  }
  return 0;
}

int rasDelete(const Invocation& inv) {
  const Args& args = inv.operands;
  if (DWORD rc = RasDeleteEntryA("", args[0]); rc != 0) return fail(rc);
  return 0;
}

// NetworkManager's profiles answer beside the phone book; its D-Bus thread
// wants the process's Qt application, alive while the command runs.
template <int (*Run)(const Invocation&)>
int withProviders(const Invocation& inv) {
#ifdef TARRIVO_NETMAN
  ConsoleApplication app;
  std::string note;
  // The note is printed only for "ras list", whose output would otherwise look complete; the other
  // commands run quietly with the phone book alone.
  if (!netman::InstallRasProvider(&note) && inv.command->name == "ras list")
    std::cerr << "tarrivo: " << note << "; only the phone book's entries are listed\n";
#endif
  return Run(inv);
}

const CommandRegistration newRegistration{
    Command{"ras new",
            "NAME",
            "create or replace a phone-book entry (simulated-line keys: docs/linesim.md)",
            "",
            {{"--phone", "P", "the phone number"},
             {"--user", "U", "the user name"},
             {"--password", "W|-", "the password (\"-\": read from standard input)"},
             {"--device", "sim|pppd:PEER", "the device (default: sim)"},
             {"--type", "TYPE", "the device type"},
             {"--device-name", "TEXT", "the device name"},
             {"--set", "KEY=VALUE", "a device key of the entry (repeatable)"}},
            1,
            1,
            withProviders<rasNew>}};
const CommandRegistration listRegistration{
    Command{"ras list", "", "phone-book entries, one per line", "", {JsonOption()}, 0, 0, withProviders<rasList>}};
// One to three operands: the entry name, then an optional user, then an optional password or "-".
const CommandRegistration dialRegistration{
    Command{"ras dial",
            "NAME [USER [PASSWORD|-]]",
            "dial, printing each state; exits 0 once connected (\"-\": the password from standard input)",
            "",
            {},
            1,
            3,
            withProviders<rasDial>}};
// Zero or one operand: with none, rasHangup hangs up every live connection.
const CommandRegistration hangupRegistration{Command{
    "ras hangup", "[NAME]", "hang up NAME (every connection when no name)", "", {}, 0, 1, withProviders<rasHangup>}};
const CommandRegistration statusRegistration{
    Command{"ras status",
            "",
            "live connections: name, state, device type, device name, client IP, server IP, received, sent, bps, "
            "seconds",
            "",
            {JsonOption()},
            0,
            0,
            withProviders<rasStatus>}};
const CommandRegistration deleteRegistration{Command{
    "ras delete", "NAME", "remove a phone-book entry and its password", "", {}, 1, 1, withProviders<rasDelete>}};

}  // namespace
}  // namespace tarrivo::cli
