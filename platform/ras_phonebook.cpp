// The phone book (an INI file, one section per entry) and its password file.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/codepage.h"
#include "platform/dirwatch.h"
#include "platform/filelock.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/ras_internal.h"
#include "platform/textutil.h"

namespace tarrivo::platform {

std::string defaultPhonebookPath() {
  if (const char* p = std::getenv("TARRIVO_PHONEBOOK"); p && *p) return resolvePath(p);
  return joinPath(programDir(), "rasphone.pbk");
}

std::string phonebookPasswordPath(std::string_view phonebookPath) { return std::string(phonebookPath) + ".pwd"; }

namespace rasimpl {
namespace {

// Keys of a section that are not the device's own settings.
constexpr std::string_view kCommonKeys[] = {"PhoneNumber", "UserName", "Device",      "DeviceName",
                                            "DeviceType",  "AreaCode", "CountryCode", "Password"};

bool isCommonKey(std::string_view key) {
  for (auto k : kCommonKeys)
    if (equalsNoCase(k, key)) return true;
  return false;
}

// Values longer than the fixed fields of the Windows structures are cut, as
// the structures would cut them.
std::string limited(std::string_view text, std::size_t maxBytes) { return truncateToAnsiBytes(text, maxBytes); }

std::optional<PhonebookEntry> entryOf(const IniFile& ini, const std::string& name) {
  if (!RasIsValidEntryName(name)) return std::nullopt;
  PhonebookEntry e;
  e.name = name;
  for (const auto& [key, value] : ini.entries(name)) {
    if (equalsNoCase(key, "PhoneNumber"))
      e.phoneNumber = limited(value, RAS_MaxPhoneNumber);
    else if (equalsNoCase(key, "UserName"))
      e.userName = limited(value, UNLEN);
    else if (equalsNoCase(key, "Device"))
      e.device = value;
    else if (equalsNoCase(key, "DeviceName"))
      e.deviceName = limited(value, RAS_MaxDeviceName);
    else if (equalsNoCase(key, "DeviceType"))
      e.deviceType = limited(value, RAS_MaxDeviceType);
    else if (equalsNoCase(key, "AreaCode"))
      e.areaCode = limited(value, RAS_MaxAreaCode);
    else if (equalsNoCase(key, "CountryCode"))
      e.countryCode = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    else if (!isCommonKey(key))
      e.settings.emplace_back(key, value);
  }
  if (!isValidDevice(e.device)) return std::nullopt;
  if (e.deviceType.empty()) e.deviceType = "modem";
  if (e.deviceName.empty())
    e.deviceName =
        e.device == "sim" ? "Tarrivo Line Simulator" : limited("pppd " + pppdPeer(e.device), RAS_MaxDeviceName);
  return e;
}

// --- Files read once and kept while they are unchanged. The monitor asks
// for an entry's user name, phone number and password every second; the
// files change when a user edits them.

// What identifies one version of a file: a rewrite replaces the file (new
// inode) or at least changes its size or times.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

bool stampOf(const std::string& path, FileStamp* out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  out->dev = st.st_dev;
  out->ino = st.st_ino;
  out->size = st.st_size;
  out->mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out->ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

// File times advance in steps of the system's clock tick: a file changed
// within the same step as an earlier version could carry the same stamp.
// A version younger than this is read again every time until it is older.
constexpr std::int64_t kSettledNs = 2000000000;

bool settled(const FileStamp& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return nowNs - stamp.mtimeNs > kSettledNs && nowNs - stamp.ctimeNs > kSettledNs;
}

template <typename T>
class FileCache {
 public:
  // What `parse` made of the file at `path`, from the last read while the
  // file is unchanged; null when the file cannot be read.
  template <typename Parse>
  std::shared_ptr<const T> get(const std::string& path, Parse parse) {
    FileStamp now;
    if (!stampOf(path, &now)) return nullptr;
    // A file that is not UTF-8 reads in the ANSI code page.
    const unsigned codePage = GetACP();
    std::lock_guard lock(mutex_);
    if (value_ && trusted_ && path_ == path && stamp_ == now && codePage_ == codePage) return value_;
    std::shared_ptr<const T> value = parse(path);
    if (!value) return nullptr;
    path_ = path;
    stamp_ = now;
    codePage_ = codePage;
    value_ = value;
    trusted_ = settled(now);
    return value;
  }
  // This process changed the file.
  void forget() {
    std::lock_guard lock(mutex_);
    value_.reset();
  }

 private:
  std::mutex mutex_;
  std::string path_;
  FileStamp stamp_;
  unsigned codePage_ = 0;
  bool trusted_ = false;
  std::shared_ptr<const T> value_;
};

FileCache<std::vector<PhonebookEntry>>& entryCache() {
  static FileCache<std::vector<PhonebookEntry>> cache;
  return cache;
}

FileCache<IniFile>& passwordCache() {
  static FileCache<IniFile> cache;
  return cache;
}

}  // namespace

std::string phonebookPath(std::string_view phonebook) {
  return phonebook.empty() ? defaultPhonebookPath() : resolvePath(phonebook);
}

bool isValidDevice(std::string_view device) {
  if (device == "sim") return true;
  return !pppdPeer(device).empty();
}

std::string pppdPeer(std::string_view device) {
  if (device.substr(0, 5) != "pppd:") return {};
  const std::string_view peer = device.substr(5);
  if (peer.empty() || peer.size() > 64 || peer.front() == '.' || peer.front() == '-') return {};
  for (char c : peer) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return {};
  }
  return std::string(peer);
}

std::string setting(const PhonebookEntry& entry, std::string_view key, std::string_view def) {
  for (const auto& [k, v] : entry.settings)
    if (equalsNoCase(k, key)) return v;
  return std::string(def);
}

namespace {

std::shared_ptr<const std::vector<PhonebookEntry>> cachedEntries(const std::string& path) {
  return entryCache().get(path, [](const std::string& file) -> std::shared_ptr<const std::vector<PhonebookEntry>> {
    IniFile ini;
    if (!ini.load(file)) return nullptr;
    auto out = std::make_shared<std::vector<PhonebookEntry>>();
    // sections() already lists a name once, whatever its spelling; the first
    // section of a name is the one that counts.
    for (const auto& name : ini.sections()) {
      if (auto e = entryOf(ini, name)) out->push_back(std::move(*e));
    }
    return out;
  });
}

}  // namespace

std::vector<PhonebookEntry> loadEntries(const std::string& path) {
  const auto entries = cachedEntries(path);
  return entries ? *entries : std::vector<PhonebookEntry>();
}

std::optional<PhonebookEntry> loadEntry(const std::string& path, std::string_view name) {
  const auto entries = cachedEntries(path);
  if (!entries) return std::nullopt;
  for (const auto& e : *entries)
    if (equalsNoCase(e.name, name)) return e;
  return std::nullopt;
}

PhonebookLock::PhonebookLock(const std::string& path) {
  const std::string dir = runtimeDir();
  if (dir.empty()) return;
  fd_ = openLocked(dir + "/pbk-" + hashName(path) + ".lock");
}

PhonebookLock::~PhonebookLock() {
  if (fd_ >= 0) close(fd_);
}

DWORD writeEntry(const std::string& path, std::string_view name, const RASENTRYA& entry) {
  if (!isValidDevice(entry.device)) return ERROR_DEVICE_DOES_NOT_EXIST;
  PhonebookLock lock(path);
  IniFile ini;
  ini.load(path);  // a missing file starts empty
  // Keep the user name of an entry being replaced; the spelling of a
  // section name that already exists stays as it was.
  std::string section(name);
  for (const auto& s : ini.sections())
    if (equalsNoCase(s, name)) section = s;
  const std::string userName = ini.read(section, "UserName");
  ini.removeSection(section);
  bool ok = ini.write(section, "PhoneNumber", limited(entry.szLocalPhoneNumber, RAS_MaxPhoneNumber));
  if (!userName.empty()) ok = ok && ini.write(section, "UserName", userName);
  ok = ok && ini.write(section, "Device", entry.device);
  if (!entry.szDeviceName.empty())
    ok = ok && ini.write(section, "DeviceName", limited(entry.szDeviceName, RAS_MaxDeviceName));
  if (!entry.szDeviceType.empty())
    ok = ok && ini.write(section, "DeviceType", limited(entry.szDeviceType, RAS_MaxDeviceType));
  if (!entry.szAreaCode.empty()) ok = ok && ini.write(section, "AreaCode", limited(entry.szAreaCode, RAS_MaxAreaCode));
  if (entry.dwCountryCode != 0) ok = ok && ini.write(section, "CountryCode", std::to_string(entry.dwCountryCode));
  for (const auto& [key, value] : entry.deviceSettings) {
    if (isCommonKey(key)) continue;
    ok = ok && ini.write(section, key, value);
  }
  if (!ok) return RAS_ERROR_INVALID_PARAMETER;
  entryCache().forget();
  return ini.save(0644) ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

DWORD writeUserName(const std::string& path, std::string_view name, std::string_view userName) {
  PhonebookLock lock(path);
  IniFile ini;
  if (!ini.load(path)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  if (!entryOf(ini, std::string(name))) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  if (ini.read(name, "UserName") == userName) return 0;
  if (!ini.write(name, "UserName", limited(userName, UNLEN))) return RAS_ERROR_INVALID_PARAMETER;
  entryCache().forget();
  return ini.save() ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

DWORD removeEntry(const std::string& path, std::string_view name) {
  {
    PhonebookLock lock(path);
    IniFile ini;
    if (!ini.load(path)) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (!ini.hasSection(name)) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    ini.removeSection(name);
    entryCache().forget();
    if (!ini.save()) return ERROR_CANNOT_WRITE_PHONEBOOK;
  }
  storePassword(path, name, std::nullopt);
  return 0;
}

std::optional<std::string> loadPassword(const std::string& phonebook, std::string_view name) {
  const auto ini = passwordCache().get(phonebookPasswordPath(phonebook), [](const std::string& file) {
    auto loaded = std::make_shared<IniFile>();
    return loaded->load(file) ? std::shared_ptr<const IniFile>(std::move(loaded)) : nullptr;
  });
  if (!ini) return std::nullopt;
  const auto hex = ini->value(name, "Password");
  if (!hex) return std::nullopt;
  return fromHex(*hex);  // a damaged value counts as no password
}

bool storePassword(const std::string& phonebook, std::string_view name, const std::optional<std::string>& password) {
  const std::string file = phonebookPasswordPath(phonebook);
  PhonebookLock lock(file);
  IniFile ini;
  const bool existed = ini.load(file);
  if (!password) {
    if (!existed || !ini.hasSection(name)) return true;
    ini.removeSection(name);
  } else {
    if (!ini.write(name, "Password", toHex(*password))) return false;
  }
  passwordCache().forget();
  // Owner-only, also when an older file had looser bits.
  return ini.saveSecret();
}

namespace {

// The folder of the default phone book, watched for reports about the
// phone book and its password file. Every writer (this process's calls,
// another program, an editor) changes the files through calls that queue
// their report before they return.
class BookWatch {
 public:
  BookWatch() { pthread_atfork(&prepareFork, &parentFork, &childFork); }

  std::uint64_t version() {
    const std::string path = defaultPhonebookPath();
    const unsigned codePage = GetACP();
    std::lock_guard lock(mutex_);
    bool changed = watch_.takeReports();
    if (!watch_.watching() || path != path_ || codePage != codePage_) {
      path_ = path;
      codePage_ = codePage;
      watch_.watch(dirOf(path));
      watch_.onlyEntries({nameOf(path), nameOf(phonebookPasswordPath(path))});
      changed = true;
    }
    if (changed) {
      version_ = newRasEntriesVersion();
      trusted_ = watch_.watching() && !isLink(path) && !isLink(phonebookPasswordPath(path));
    }
    return trusted_ ? version_ : newRasEntriesVersion();
  }

 private:
  static std::string dirOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  static std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  static bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  // A child of fork() must not share the parent's report queue.
  static void prepareFork();
  static void parentFork();
  static void childFork();

  std::mutex mutex_;
  DirectoryWatch watch_{DirectoryWatch::Reports::kAnyChange};
  std::string path_;
  unsigned codePage_ = 0;
  std::uint64_t version_ = 0;
  bool trusted_ = false;
};

BookWatch& bookWatch() {
  static BookWatch* w = new BookWatch;  // never destroyed: dial threads may outlive main()
  return *w;
}

void BookWatch::prepareFork() { bookWatch().mutex_.lock(); }
void BookWatch::parentFork() { bookWatch().mutex_.unlock(); }
void BookWatch::childFork() {
  BookWatch& w = bookWatch();
  w.watch_.dropAfterFork();
  w.path_.clear();
  w.mutex_.unlock();
}

}  // namespace

std::uint64_t phonebookVersion() { return bookWatch().version(); }

}  // namespace rasimpl
}  // namespace tarrivo::platform
