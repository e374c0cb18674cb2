// Emulated registry over SQLite.
//
// Layout of the store:
//   keys(id, parent, hive, name, path, lpath): one row per key. Rows 1-3 are
//     the hive roots. `path` is the key's path below its hive with the
//     spelling of creation, `lpath` the same path case-folded; (hive, lpath)
//     is unique, so opening a key of any depth is one index lookup.
//   vals(id, key, name, lname, type, data): one row per value; (key, lname)
//     is unique. Rewriting a value updates its row, so it keeps its place.
//   meta(name, value): "store" holds a random id of this store, so that a
//     handle opened on one store is refused by another.
// Ids are AUTOINCREMENT: a deleted key's id never comes back, so a handle to
// a deleted key cannot silently reach a newer key.

#include "platform/registry.h"

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/textutil.h"

namespace tarrivo::platform {

struct RegKeyObject {
  std::int64_t id = 0;      // row of the key
  std::int64_t hive = 0;    // row of its hive root
  std::string lpath;        // folded path below the hive ("" for the hive)
  std::string path;         // the path as it was asked for
  std::uint64_t store = 0;  // id of the store the row belongs to
};

namespace {

constexpr std::size_t kMaxKeyName = 255;
// Levels below a hive, as Windows allows. Every key row holds its whole path,
// so the limit also bounds what one key costs.
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxValueName = 16383;
constexpr auto kBusyTimeout = std::chrono::seconds(10);
// 2: the HKEY_USERS hive (its root row is added to a store of version 1).
constexpr int kSchemaVersion = 2;

constexpr const char* kHiveNames[] = {"", "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_DYN_DATA", "HKEY_USERS"};
constexpr std::int64_t kHiveCount = 4;

std::int64_t predefinedHive(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return 1;
  if (key == HKEY_CURRENT_USER) return 2;
  if (key == HKEY_DYN_DATA) return 3;
  if (key == HKEY_USERS) return 4;
  return 0;
}

// The key row of a hive's root. The first three hives have the rows 1-3; a
// hive added later has the negative of its number, which no key row made by
// the store ever takes, so stores of an older version keep their key rows.
std::int64_t hiveRootRow(std::int64_t hive) { return hive <= 3 ? hive : -hive; }

HKEY hiveHandle(std::int64_t hive) {
  switch (hive) {
    case 1:
      return HKEY_LOCAL_MACHINE;
    case 2:
      return HKEY_CURRENT_USER;
    case 3:
      return HKEY_DYN_DATA;
    case 4:
      return HKEY_USERS;
    default:
      return nullptr;
  }
}

// --- Case folding -----------------------------------------------------------

char32_t foldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x178) return 0xFF;
    if ((c <= 0x12F || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
    return c;
  }
  if (c >= 0x386 && c <= 0x3AB) {
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    return c;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

// Appends the folded form of `s`. Only two- and three-byte sequences can
// hold a folding letter; everything else is copied byte for byte. A name
// that is not UTF-8 folds only its ASCII letters, so that bytes of another
// encoding never pass for letters.
void appendFolded(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  const bool utf8 = isValidUtf8(s);
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 0x20) : static_cast<char>(b);
      ++i;
      continue;
    }
    if (!utf8) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      const char32_t c = (char32_t(b & 0x1F) << 6) | (p[i + 1] & 0x3F);
      appendUtf8(out, foldCodePoint(c));
      i += 2;
      continue;
    }
    if (b == 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      const char32_t c = (char32_t(b & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      appendUtf8(out, foldCodePoint(c));
      i += 3;
      continue;
    }
    out += static_cast<char>(b);
    ++i;
  }
}

std::string folded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendFolded(out, s);
  return out;
}

// Names end at a NUL as the C strings of the Win32 calls do.
std::string_view cName(std::string_view s) {
  const auto z = s.find('\0');
  return z == std::string_view::npos ? s : s.substr(0, z);
}

// A sub-key path split into its names, with the joined spelled and folded
// forms ("a\b\c"). Empty names (leading, trailing, doubled "\") are dropped.
struct KeyPath {
  std::vector<std::string_view> names;
  std::string path;
  std::string lpath;
};

// `parentDepth` is the number of levels of the key the path starts from; the
// whole is refused when it would nest deeper than kMaxKeyDepth.
LONG splitPath(std::string_view subKey, KeyPath* out, std::size_t parentDepth = 0) {
  subKey = cName(subKey);
  std::size_t start = 0;
  while (start <= subKey.size()) {
    std::size_t end = subKey.find('\\', start);
    if (end == std::string_view::npos) end = subKey.size();
    const std::string_view name = subKey.substr(start, end - start);
    if (!name.empty()) {
      if (name.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
      if (parentDepth + out->names.size() >= kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
      if (!out->path.empty()) {
        out->path += '\\';
        out->lpath += '\\';
      }
      out->path += name;
      appendFolded(out->lpath, name);
      out->names.push_back(name);
    }
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Levels of a key path below its hive ("" is the hive itself).
std::size_t keyDepth(std::string_view path) {
  return path.empty() ? 0 : static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1;
}

std::string joinKeyPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string s;
  s.reserve(a.size() + 1 + b.size());
  s.append(a).append(1, '\\').append(b);
  return s;
}

// --- The connection ------------------------------------------------------------

enum Stmt {
  kBeginRead,
  kBeginWrite,
  kCommit,
  kRollback,
  kFindKey,
  kFindKeyFull,
  kFindKeyUnder,
  kKeyExists,
  kKeyPath,
  kInsertKey,
  kGetValue,
  kSetValue,
  kDeleteValue,
  kEnumKey,
  kEnumValue,
  kListKeys,
  kListValues,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kTreeKeys,
  kHiveKeys,
  kDeleteKeyValues,
  kDataVersion,
  kSavepoint,
  kRelease,
  kRollbackTo,
  kGetValueOrKey,
  kStmtCount
};

const char* const kSql[kStmtCount] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE hive=?1 AND lpath=?2",
    "SELECT id, path FROM keys WHERE hive=?1 AND lpath=?2",
    "SELECT id FROM keys WHERE hive=?1 AND lpath=?2 AND EXISTS(SELECT 1 FROM keys WHERE id=?3)",
    "SELECT 1 FROM keys WHERE id=?1",
    "SELECT path FROM keys WHERE id=?1",
    "INSERT INTO keys(parent, hive, name, path, lpath) VALUES(?1, ?2, ?3, ?4, ?5)",
    "SELECT type, data FROM vals WHERE key=?1 AND lname=?2",
    ("INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
     "ON CONFLICT(key, lname) DO UPDATE SET type=excluded.type, data=excluded.data"),
    "DELETE FROM vals WHERE key=?1 AND lname=?2",
    "SELECT name FROM keys WHERE parent=?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name FROM keys WHERE parent=?1 ORDER BY id",
    "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id",
    "DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE hive=?1 AND (lpath=?2 OR (lpath>=?3 AND lpath<?4)))",
    "DELETE FROM keys WHERE hive=?1 AND (lpath=?2 OR (lpath>=?3 AND lpath<?4))",
    "SELECT id, parent, path FROM keys WHERE hive=?1 AND (lpath=?2 OR (lpath>=?3 AND lpath<?4)) ORDER BY id",
    "SELECT id, parent, path FROM keys WHERE hive=?1 ORDER BY id",
    "DELETE FROM vals WHERE key=?1",
    "PRAGMA data_version",
    "SAVEPOINT regwrite",
    "RELEASE regwrite",
    "ROLLBACK TO regwrite",
    // A value and, in the same step, whether its key still exists: a row
    // with a null type is a missing value of an existing key.
    "SELECT v.type, v.data FROM keys k LEFT JOIN vals v ON v.key=k.id AND v.lname=?2 WHERE k.id=?1",
};

// Read transactions (RegReadTransaction) this thread has open; while one is,
// the thread holds the store's lock throughout.
thread_local int tlsReadDepth = 0;

extern "C" char** environ;

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value);"
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " hive INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " path TEXT NOT NULL,"
    " lpath TEXT NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_path ON keys(hive, lpath);"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, id);"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, lname);"
    "INSERT OR IGNORE INTO keys(id, parent, hive, name, path, lpath) VALUES"
    " (1, 0, 1, 'HKEY_LOCAL_MACHINE', '', ''),"
    " (2, 0, 2, 'HKEY_CURRENT_USER', '', ''),"
    " (3, 0, 3, 'HKEY_DYN_DATA', '', ''),"
    " (-4, 0, 4, 'HKEY_USERS', '', '');";

class Store {
 public:
  std::mutex mutex;
  std::unordered_set<RegKeyObject*> handles;
  std::string lastError;

  sqlite3* db = nullptr;
  std::uint64_t storeId = 0;
  // For RegChangeStamp: connections opened so far, and write transactions
  // this process began on the current one.
  std::uint64_t generation = 0;
  std::uint64_t localWrites = 0;

  // Opens the store when needed. Called with `mutex` held by every entry.
  LONG ensureOpen() {
    // A fork closes the connection first (forkPrepare), so an open one is
    // this process's own. Inside a read transaction the store stays the one
    // it began on.
    if (db && (tlsReadDepth > 0 || !envChanged())) return ERROR_SUCCESS;
    if (db) close();
    return open(getpid());
  }

  void close() {
    for (auto*& s : stmts_) {
      if (s) sqlite3_finalize(s);
      s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  sqlite3_stmt* stmt(Stmt which) {
    sqlite3_stmt*& s = stmts_[which];
    if (!s && sqlite3_prepare_v3(db, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      s = nullptr;
    }
    return s;
  }

  static int busyHandler(void* self, int count) {
    auto* store = static_cast<Store*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) store->busySince_ = now;
    if (now - store->busySince_ > kBusyTimeout) return 0;
    // Transactions here last microseconds: poll often at first, with some
    // jitter so that competing processes do not wake in step.
    store->jitter_ = store->jitter_ * 1103515245u + 12345u;
    const unsigned spread = (store->jitter_ >> 16) % 100;
    const unsigned us = count < 20 ? 20 + spread : count < 200 ? 200 + spread * 3 : 2000;
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return 1;
  }

 private:
  sqlite3_stmt* stmts_[kStmtCount] = {};
  bool regSet_ = false, homeSet_ = false;
  std::string regEnv_, homeEnv_;
  char** envTable_ = nullptr;
  std::ptrdiff_t envCount_ = 0, regSlot_ = -1, homeSlot_ = -1;
  const char* regEntry_ = nullptr;
  const char* homeEntry_ = nullptr;
  const char* envLast_ = nullptr;
  std::chrono::steady_clock::time_point busySince_;
  unsigned jitter_ = 1;

  static bool sameEnv(const char* now, bool wasSet, const std::string& was) {
    return now ? (wasSet && was == now) : !wasSet;
  }

  // The environment is looked at again only when its table changed: setenv
  // and unsetenv replace, add or remove entries (the table's end moves or
  // an entry's pointer changes), so an unchanged table cannot name another
  // store. This keeps a search of the environment off every call.
  bool envTableSame() const {
    char** table = environ;
    if (table != envTable_ || !table) return false;
    if (table[envCount_] != nullptr || (envCount_ > 0 && table[envCount_ - 1] != envLast_)) return false;
    return (regSlot_ < 0 || table[regSlot_] == regEntry_) && (homeSlot_ < 0 || table[homeSlot_] == homeEntry_);
  }

  bool envChanged() {
    if (envTableSame()) return false;
    const bool changed = !sameEnv(std::getenv("TARRIVO_REGISTRY"), regSet_, regEnv_) ||
                         !sameEnv(std::getenv("TARRIVO_HOME"), homeSet_, homeEnv_);
    if (!changed) rememberEnvTable();
    return changed;
  }

  void rememberEnvTable() {
    envTable_ = environ;
    envCount_ = 0;
    regSlot_ = homeSlot_ = -1;
    regEntry_ = homeEntry_ = envLast_ = nullptr;
    if (!envTable_) return;
    constexpr std::string_view kReg = "TARRIVO_REGISTRY=", kHome = "TARRIVO_HOME=";
    for (char** e = envTable_; *e; ++e, ++envCount_) {
      const std::string_view entry(*e);
      if (entry.substr(0, kReg.size()) == kReg) {
        regSlot_ = envCount_;
        regEntry_ = *e;
      } else if (entry.substr(0, kHome.size()) == kHome) {
        homeSlot_ = envCount_;
        homeEntry_ = *e;
      }
      envLast_ = *e;
    }
  }

  void rememberEnv() {
    const char* r = std::getenv("TARRIVO_REGISTRY");
    const char* h = std::getenv("TARRIVO_HOME");
    regSet_ = r != nullptr;
    regEnv_ = r ? r : "";
    homeSet_ = h != nullptr;
    homeEnv_ = h ? h : "";
    rememberEnvTable();
  }

  LONG fail(LONG code, std::string text) {
    lastError = std::move(text);
    close();
    return code;
  }

  // The store holds passwords: owner-only, also for the WAL files SQLite
  // creates beside it (it gives them the mode of the database file).
  static void restrictMode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) != 0) {
      chmod(path.c_str(), 0600);
    }
  }

  LONG open(pid_t pid) {
    const std::string path = registryPath();
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND, "no registry store path");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int e = errno;
      return fail(e == EACCES || e == EPERM || e == EROFS ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND,
                  "cannot open " + path + ": " + std::strerror(e));
    }
    ::close(fd);
    restrictMode(path);
    restrictMode(path + "-wal");
    restrictMode(path + "-shm");

    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
      return fail(ERROR_ACCESS_DENIED, "cannot open " + path + ": " + why);
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_handler(db, &Store::busyHandler, this);
    jitter_ = static_cast<unsigned>(pid) * 2654435761u;

    // NORMAL is safe in WAL mode: a crash never damages the store; only the
    // last commits before a power loss may be missing. Test runs, which make
    // a store per test and throw it away, may skip flushing altogether.
    const char* sync = std::getenv("TARRIVO_REGISTRY_SYNC");
    const bool noSync = sync && std::strcmp(sync, "off") == 0;
    if (!execPragma(noSync ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL") ||
        !execPragma("PRAGMA journal_mode=WAL")) {
      return fail(ERROR_BADDB, "cannot use " + path + ": " + sqlite3_errmsg(db));
    }
    int version = userVersion();
    if (version < 0) return fail(ERROR_BADDB, "cannot read " + path + ": " + sqlite3_errmsg(db));
    if (version > kSchemaVersion) return fail(ERROR_BADDB, path + " was written by a newer version");
    if (version < kSchemaVersion) {
      const LONG rc = createSchema();
      if (rc != ERROR_SUCCESS) return fail(rc, "cannot initialise " + path + ": " + sqlite3_errmsg(db));
    }
    if (!readStoreId()) return fail(ERROR_BADDB, path + " is not a registry store");
    ++generation;
    localWrites = 0;
    rememberEnv();
    lastError.clear();
    return ERROR_SUCCESS;
  }

  bool execPragma(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  int userVersion() {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) return -1;
    int v = -1;
    if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return v;
  }

  LONG createSchema() {
    if (!execPragma("BEGIN IMMEDIATE")) return ERROR_CANTWRITE;
    // Another process may have created it while this one waited.
    if (userVersion() < kSchemaVersion) {
      std::random_device rd;
      const std::uint64_t id = (std::uint64_t{rd()} << 32 | rd()) & 0x7FFFFFFFFFFFFFFFull;
      sqlite3_stmt* s = nullptr;
      const bool ok = execPragma(kSchema) &&
                      sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO meta(name, value) VALUES('store', ?1)", -1, &s,
                                         nullptr) == SQLITE_OK &&
                      sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(id)) == SQLITE_OK &&
                      sqlite3_step(s) == SQLITE_DONE;
      sqlite3_finalize(s);
      if (!ok || !execPragma(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str())) {
        execPragma("ROLLBACK");
        return ERROR_CANTWRITE;
      }
    }
    if (!execPragma("COMMIT")) {
      execPragma("ROLLBACK");
      return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
  }

  bool readStoreId() {
    sqlite3_stmt* s = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name='store'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      storeId = static_cast<std::uint64_t>(sqlite3_column_int64(s, 0));
      ok = true;
    }
    sqlite3_finalize(s);
    return ok;
  }
};

Store& store() {
  static Store* s = new Store;  // never destroyed: handles may outlive static destruction order
  return *s;
}

// A fork copies SQLite's per-file lock bookkeeping into the child, where it no
// longer matches the locks the child really holds. So the connection is
// closed before every fork and each side opens a fresh one when it next needs it.
void forkPrepare() {
  store().mutex.lock();
  // The checkpoint a last close would run can wait for the next one: a fork
  // should not pay for disk flushes.
  if (store().db) sqlite3_db_config(store().db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  store().close();
}
void forkParent() { store().mutex.unlock(); }
void forkChild() { store().mutex.unlock(); }

void registerForkHandlers() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(&forkPrepare, &forkParent, &forkChild); });
}

std::unique_lock<std::mutex> lockStore() {
  registerForkHandlers();
  // A thread inside a read transaction holds the lock already.
  if (tlsReadDepth > 0) return std::unique_lock<std::mutex>();
  return std::unique_lock<std::mutex>(store().mutex);
}

LONG fromSqlite(int rc, bool write) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    default:
      return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

// Runs a cached statement with its bindings; resets it on scope exit.
class Query {
 public:
  Query(Store& st, Stmt which) : s_(st.stmt(which)) {}
  ~Query() {
    if (s_) {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool ok() const { return s_ != nullptr; }
  Query& bind(int i, std::int64_t v) {
    if (s_) sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Query& bind(int i, std::string_view v) {
    if (s_) sqlite3_bind_text(s_, i, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  Query& bindBlob(int i, const void* data, std::size_t size) {
    static const char empty = 0;
    if (s_) sqlite3_bind_blob(s_, i, size ? data : &empty, static_cast<int>(size), SQLITE_STATIC);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code (also when preparing failed).
  int step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }

  std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
  bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }
  std::vector<std::uint8_t> blob(int col) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, col));
    const int n = sqlite3_column_bytes(s_, col);
    return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
  }

 private:
  sqlite3_stmt* s_;
};

// One explicit transaction; rolled back unless committed. Inside a read
// transaction of this thread a read joins it and a write is a savepoint of
// it (committed with it).
class Transaction {
 public:
  explicit Transaction(Store& st) : st_(st) {}
  ~Transaction() {
    if (!active_) return;
    if (nested_) {
      Query(st_, kRollbackTo).step();
      Query(st_, kRelease).step();
    } else {
      Query(st_, kRollback).step();
    }
  }
  LONG begin(bool write) {
    nested_ = tlsReadDepth > 0;
    if (nested_ && !write) return ERROR_SUCCESS;
    const int rc = Query(st_, nested_ ? kSavepoint : write ? kBeginWrite : kBeginRead).step();
    active_ = rc == SQLITE_DONE;
    if (active_ && write) ++st_.localWrites;
    return active_ ? ERROR_SUCCESS : fromSqlite(rc == SQLITE_ROW ? SQLITE_ERROR : rc, write);
  }
  LONG commit() {
    if (nested_ && !active_) return ERROR_SUCCESS;  // a read joined to the outer transaction
    const int rc = Query(st_, nested_ ? kRelease : kCommit).step();
    if (rc != SQLITE_DONE) return fromSqlite(rc, true);
    active_ = false;
    return ERROR_SUCCESS;
  }

 private:
  Store& st_;
  bool active_ = false;
  bool nested_ = false;
};

// The key a handle stands for.
struct KeyRef {
  std::int64_t id = 0;
  std::int64_t hive = 0;
  const std::string* lpath = nullptr;
  const std::string* path = nullptr;
  bool predefined = false;
};

const std::string& emptyString() {
  static const std::string s;
  return s;
}

LONG resolve(Store& st, HKEY key, KeyRef* out) {
  if (const auto hive = predefinedHive(key)) {
    out->hive = hive;
    out->id = hiveRootRow(hive);
    out->lpath = out->path = &emptyString();
    out->predefined = true;
    return ERROR_SUCCESS;
  }
  if (!key || !st.handles.count(key) || key->store != st.storeId) return ERROR_INVALID_HANDLE;
  out->id = key->id;
  out->hive = key->hive;
  out->lpath = &key->lpath;
  out->path = &key->path;
  out->predefined = false;
  return ERROR_SUCCESS;
}

// ERROR_SUCCESS when the key row exists, ERROR_KEY_DELETED when not.
LONG keyExists(Store& st, std::int64_t id) {
  Query q(st, kKeyExists);
  const int rc = q.bind(1, id).step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return fromSqlite(rc, false);
}

LONG checkKey(Store& st, const KeyRef& k) { return k.predefined ? ERROR_SUCCESS : keyExists(st, k.id); }

HKEY newHandle(Store& st, std::int64_t id, std::int64_t hive, std::string lpath, std::string path) {
  auto* h = new RegKeyObject{id, hive, std::move(lpath), std::move(path), st.storeId};
  st.handles.insert(h);
  return h;
}

// Finds `lpath` in `hive`, also checking that the parent key still exists.
LONG findKey(Store& st, const KeyRef& parent, const std::string& lpath, std::int64_t* id) {
  Query q(st, parent.predefined ? kFindKey : kFindKeyUnder);
  q.bind(1, parent.hive).bind(2, lpath);
  if (!parent.predefined) q.bind(3, parent.id);
  const int rc = q.step();
  if (rc == SQLITE_ROW) {
    *id = q.integer(0);
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return fromSqlite(rc, false);
  if (!parent.predefined && keyExists(st, parent.id) == ERROR_KEY_DELETED) return ERROR_KEY_DELETED;
  return ERROR_FILE_NOT_FOUND;
}

// Inside a write transaction: makes every missing level of `sub` below the
// key `parent` (whose existence is already checked). Gives the id of the last.
// The deepest existing level is looked for from the bottom up, so the usual
// case (the key or its parent exists) costs one or two lookups, and the work
// grows with what is written, not with the square of the depth.
LONG createKeys(Store& st, std::int64_t hive, std::int64_t parentId, const std::string& parentLpath, const KeyPath& sub,
                std::int64_t* id) {
  const std::size_t levels = sub.names.size();
  // ends[i]: length of the folded path down to level i of `sub` (i = 0 is
  // the parent itself).
  std::vector<std::size_t> ends(levels + 1);
  std::string lpath = parentLpath;
  ends[0] = lpath.size();
  for (std::size_t i = 0; i < levels; ++i) {
    if (!lpath.empty()) lpath += '\\';
    appendFolded(lpath, sub.names[i]);
    ends[i + 1] = lpath.size();
  }
  std::size_t have = 0;  // levels of `sub` that exist
  std::int64_t current = parentId;
  std::string path;  // their path as spelled when they were created
  for (std::size_t i = levels; i > 0; --i) {
    Query find(st, kFindKeyFull);
    const int rc = find.bind(1, hive).bind(2, std::string_view(lpath).substr(0, ends[i])).step();
    if (rc == SQLITE_ROW) {
      have = i;
      current = find.integer(0);
      path = find.text(1);  // keep the spelling the key was created with
      break;
    }
    if (rc != SQLITE_DONE) return fromSqlite(rc, true);
  }
  if (have == 0 && parentId != hiveRootRow(hive)) {
    Query q(st, kKeyPath);
    const int rc = q.bind(1, parentId).step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : fromSqlite(rc, true);
    path = q.text(0);
  }
  for (std::size_t i = have; i < levels; ++i) {
    const std::string_view name = sub.names[i];
    if (!path.empty()) path += '\\';
    path += name;
    Query ins(st, kInsertKey);
    const int rc = ins.bind(1, current)
                       .bind(2, hive)
                       .bind(3, name)
                       .bind(4, path)
                       .bind(5, std::string_view(lpath).substr(0, ends[i + 1]))
                       .step();
    if (rc != SQLITE_DONE) return fromSqlite(rc, true);
    current = sqlite3_last_insert_rowid(st.db);
  }
  *id = current;
  return ERROR_SUCCESS;
}

// Inside a write transaction: deletes the key `lpath` of `hive` with everything below it.
LONG deleteTree(Store& st, std::int64_t hive, const std::string& lpath) {
  const std::string lo = lpath + '\\';
  const std::string hi = lpath + char('\\' + 1);
  for (Stmt which : {kDeleteTreeValues, kDeleteTreeKeys}) {
    Query q(st, which);
    const int rc = q.bind(1, hive).bind(2, lpath).bind(3, lo).bind(4, hi).step();
    if (rc != SQLITE_DONE) return fromSqlite(rc, true);
  }
  return ERROR_SUCCESS;
}

LONG setValue(Store& st, std::int64_t key, std::string_view name, DWORD type, const void* data, std::size_t size) {
  Query q(st, kSetValue);
  const int rc = q.bind(1, key)
                     .bind(2, name)
                     .bind(3, folded(name))
                     .bind(4, static_cast<std::int64_t>(type))
                     .bindBlob(5, data, size)
                     .step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : fromSqlite(rc, true);
}

LONG deleteValue(Store& st, std::int64_t key, std::string_view name, bool* existed) {
  Query q(st, kDeleteValue);
  const int rc = q.bind(1, key).bind(2, folded(name)).step();
  if (rc != SQLITE_DONE) return fromSqlite(rc, true);
  *existed = sqlite3_changes(st.db) > 0;
  return ERROR_SUCCESS;
}

// --- REGEDIT4 text ---------------------------------------------------------------

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned hexDigit(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return unsigned(c - 'A' + 10);
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct ImportOp {
  enum class Kind { kKey, kDeleteKey, kSetValue, kDeleteValue } kind = Kind::kKey;
  int line = 0;
  std::int64_t hive = 0;
  std::string keyText;  // for kKey / kDeleteKey: the path below the hive
  std::string name;     // value name
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};

struct ParseError {
  int line;
  std::string reason;
};

// Reads a quoted text starting at s[pos] == '"'; leaves pos after the closing quote.
bool readQuoted(std::string_view s, std::size_t& pos, std::string* out, std::string* reason) {
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\') {
      if (pos >= s.size()) break;
      const char e = s[pos++];
      if (e != '\\' && e != '"') {
        *reason = std::string("unknown escape '\\") + e + "' in a quoted text";
        return false;
      }
      *out += e;
    } else {
      *out += c;
    }
  }
  *reason = "quoted text without closing quote";
  return false;
}

// Parses "xx,xx,..." (blanks allowed around bytes, one trailing comma
// allowed). On error `badOffset` is where the bad byte starts.
bool parseHexBytes(std::string_view s, std::vector<std::uint8_t>* out, std::string* reason, std::size_t* badOffset) {
  if (trimBlanks(s).empty()) return true;
  for (std::size_t start = 0;;) {
    const std::size_t comma = s.find(',', start);
    const bool lastToken = comma == std::string_view::npos;
    const std::string_view tok = trimBlanks(s.substr(start, lastToken ? std::string_view::npos : comma - start));
    if (tok.empty()) {
      if (lastToken && !out->empty()) return true;  // "01,02,"
      *reason = "empty byte in hex data";
      *badOffset = start;
      return false;
    }
    if (tok.size() > 2 || !isHex(tok[0]) || (tok.size() == 2 && !isHex(tok[1]))) {
      *reason = "bad hex byte '" + std::string(tok) + "'";
      *badOffset = start;
      return false;
    }
    out->push_back(
        static_cast<std::uint8_t>(tok.size() == 2 ? hexDigit(tok[0]) * 16 + hexDigit(tok[1]) : hexDigit(tok[0])));
    if (lastToken) return true;
    start = comma + 1;
  }
}

bool parseRegText(std::string_view text, std::vector<ImportOp>* ops, ParseError* err) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  auto fail = [&](int line, std::string reason) {
    err->line = line;
    err->reason = std::move(reason);
    return false;
  };

  std::size_t i = 0;
  while (i < lines.size() && trimBlanks(lines[i]).empty()) ++i;
  if (i >= lines.size() || trimBlanks(lines[i]) != "REGEDIT4") {
    const int line = i < lines.size() ? int(i + 1) : 1;
    if (i < lines.size() && startsWithNoCase(trimBlanks(lines[i]), "Windows Registry Editor"))
      return fail(line, "only REGEDIT4 files are understood (save the file in the Win9x/NT4 format)");
    return fail(line, "missing REGEDIT4 header");
  }
  ++i;

  enum { kNone, kOpen, kDeleted } section = kNone;
  for (; i < lines.size(); ++i) {
    const int lineNo = int(i + 1);
    const std::string_view line = trimBlanks(lines[i]);
    if (line.empty() || line[0] == ';') continue;

    if (line[0] == '[') {
      if (line.back() != ']') return fail(lineNo, "key section without closing ']'");
      std::string_view inner = line.substr(1, line.size() - 2);
      ImportOp op;
      op.line = lineNo;
      if (!inner.empty() && inner[0] == '-') {
        op.kind = ImportOp::Kind::kDeleteKey;
        inner.remove_prefix(1);
      }
      HKEY hive = nullptr;
      std::string sub;
      if (!RegParseKeyName(inner, &hive, &sub)) {
        const std::string_view first = inner.substr(0, inner.find('\\'));
        return fail(lineNo,
                    first.empty() ? "key section without a key name" : "unknown hive '" + std::string(first) + "'");
      }
      KeyPath key;
      if (splitPath(sub, &key) != ERROR_SUCCESS)
        return fail(lineNo, key.names.size() >= kMaxKeyDepth
                                ? "key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels"
                                : std::string("key name longer than 255 bytes"));
      if (key.path.find('\r') != std::string::npos) return fail(lineNo, "key name with a line break");
      if (op.kind == ImportOp::Kind::kDeleteKey && key.names.empty()) return fail(lineNo, "a hive cannot be deleted");
      op.hive = predefinedHive(hive);
      op.keyText = std::move(sub);
      section = op.kind == ImportOp::Kind::kKey ? kOpen : kDeleted;
      ops->push_back(std::move(op));
      continue;
    }

    if (line[0] != '"' && line[0] != '@') return fail(lineNo, "line is neither a key section nor a value");
    if (section == kNone) return fail(lineNo, "value before the first key section");
    if (section == kDeleted) return fail(lineNo, "value under a deleted key");

    ImportOp op;
    op.kind = ImportOp::Kind::kSetValue;
    op.line = lineNo;
    std::size_t pos = 0;
    std::string reason;
    if (line[0] == '@') {
      pos = 1;
    } else if (!readQuoted(line, pos, &op.name, &reason)) {
      return fail(lineNo, reason);
    }
    if (op.name.find('\0') != std::string::npos || op.name.size() > kMaxValueName)
      return fail(lineNo, "value name not usable");
    // Export could not write it back.
    if (op.name.find('\r') != std::string::npos) return fail(lineNo, "value name with a line break");
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return fail(lineNo, "expected '=' after the value name");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::string_view data = line.substr(pos);

    if (data == "-") {
      op.kind = ImportOp::Kind::kDeleteValue;
    } else if (!data.empty() && data[0] == '"') {
      std::size_t p = 0;
      std::string value;
      if (!readQuoted(data, p, &value, &reason)) return fail(lineNo, reason);
      if (!trimBlanks(data.substr(p)).empty()) return fail(lineNo, "unexpected text after the quoted text");
      op.type = REG_SZ;
      op.data.assign(value.begin(), value.end());
    } else if (startsWithNoCase(data, "dword:")) {
      const std::string_view digits = data.substr(6);
      if (digits.empty() || digits.size() > 8) return fail(lineNo, "dword needs 1 to 8 hex digits");
      std::uint32_t v = 0;
      for (char c : digits) {
        if (!isHex(c)) return fail(lineNo, "dword needs 1 to 8 hex digits");
        v = v * 16 + hexDigit(c);
      }
      op.type = REG_DWORD;
      op.data = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    } else if (startsWithNoCase(data, "hex")) {
      std::size_t p = 3;
      op.type = REG_BINARY;
      if (p < data.size() && data[p] == '(') {
        const std::size_t close = data.find(')', p);
        const std::string_view num =
            close == std::string_view::npos ? std::string_view{} : data.substr(p + 1, close - p - 1);
        if (num.empty() || num.size() > 8) return fail(lineNo, "hex(N) needs a type number of 1 to 8 hex digits");
        DWORD t = 0;
        for (char c : num) {
          if (!isHex(c)) return fail(lineNo, "hex(N) needs a type number of 1 to 8 hex digits");
          t = t * 16 + hexDigit(c);
        }
        op.type = t;
        p = close + 1;
      }
      if (p >= data.size() || data[p] != ':') return fail(lineNo, "expected ':' after hex");
      // Gather continuation lines ("...,\" then the rest on the next line).
      std::string bytes(data.substr(p + 1));
      std::vector<std::pair<std::size_t, int>> pieces{{0, lineNo}};
      while (!bytes.empty() && bytes.back() == '\\') {
        bytes.pop_back();
        if (i + 1 >= lines.size() || trimBlanks(lines[i + 1]).empty())
          return fail(int(i + 1), "hex data ends with '\\' but no line continues it");
        ++i;
        pieces.emplace_back(bytes.size(), int(i + 1));
        bytes += trimBlanks(lines[i]);
      }
      std::size_t bad = 0;
      if (!parseHexBytes(bytes, &op.data, &reason, &bad)) {
        int at = lineNo;
        for (const auto& [offset, l] : pieces)
          if (offset <= bad) at = l;
        return fail(at, reason);
      }
    } else if (data.empty()) {
      return fail(lineNo, "value without data");
    } else {
      const std::string_view word = data.substr(0, std::min(data.find(':'), std::size_t{20}));
      return fail(lineNo, "unknown value data '" + std::string(word) + "'");
    }
    ops->push_back(std::move(op));
  }
  return true;
}

LONG applyImport(Store& st, const std::vector<ImportOp>& ops, int* failedLine) {
  Transaction t(st);
  LONG rc = t.begin(true);
  if (rc != ERROR_SUCCESS) return rc;
  std::int64_t current = 0;
  for (const ImportOp& op : ops) {
    *failedLine = op.line;
    KeyPath key;
    switch (op.kind) {
      case ImportOp::Kind::kKey:
        splitPath(op.keyText, &key);
        rc = createKeys(st, op.hive, hiveRootRow(op.hive), emptyString(), key, &current);
        break;
      case ImportOp::Kind::kDeleteKey:
        splitPath(op.keyText, &key);
        rc = deleteTree(st, op.hive, key.lpath);
        break;
      case ImportOp::Kind::kSetValue:
        rc = setValue(st, current, op.name, op.type, op.data.data(), op.data.size());
        break;
      case ImportOp::Kind::kDeleteValue: {
        bool existed = false;
        rc = deleteValue(st, current, op.name, &existed);
        break;
      }
    }
    if (rc != ERROR_SUCCESS) return rc;
  }
  *failedLine = 0;
  return t.commit();
}

void appendHexLine(std::string& out, std::string_view prefix, const std::vector<std::uint8_t>& data) {
  static const char digits[] = "0123456789abcdef";
  out += prefix;
  std::size_t col = prefix.size();
  for (std::size_t i = 0; i < data.size(); ++i) {
    const bool more = i + 1 < data.size();
    // Lines stay within 80 columns, as regedit wraps them.
    if (col + (more ? 3 : 2) > 77) {
      out += "\\\n  ";
      col = 2;
    }
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
    col += 2;
    if (more) {
      out += ',';
      ++col;
    }
  }
  out += '\n';
}

bool appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '\n' || c == '\r') return false;
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return true;
}

bool exportValue(std::string& out, const RegValue& v) {
  std::string prefix;
  if (v.name.empty()) {
    prefix = "@";
  } else if (!appendQuoted(prefix, v.name)) {
    return false;
  }
  prefix += '=';
  const std::string_view bytes(reinterpret_cast<const char*>(v.data.data()), v.data.size());
  if (v.type == REG_SZ && isValidUtf8(bytes) &&
      bytes.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos) {
    out += prefix;
    appendQuoted(out, bytes);
    out += '\n';
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[16];
    const std::uint32_t x = std::uint32_t(v.data[0]) | std::uint32_t(v.data[1]) << 8 | std::uint32_t(v.data[2]) << 16 |
                            std::uint32_t(v.data[3]) << 24;
    std::snprintf(buf, sizeof buf, "dword:%08x\n", x);
    out += prefix;
    out += buf;
  } else if (v.type == REG_BINARY) {
    appendHexLine(out, prefix + "hex:", v.data);
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    appendHexLine(out, prefix + buf, v.data);
  }
  return true;
}

struct TreeRow {
  std::int64_t id, parent;
  std::string path;
};

// Inside a read transaction: appends the sections of the key `lpath` of `hive` and below.
LONG exportTree(Store& st, std::int64_t hive, const std::string& lpath, std::string& out, std::string* error) {
  std::vector<TreeRow> rows;
  {
    Query q(st, lpath.empty() ? kHiveKeys : kTreeKeys);
    q.bind(1, hive);
    const std::string lo = lpath + '\\', hi = lpath + char('\\' + 1);
    if (!lpath.empty()) q.bind(2, lpath).bind(3, lo).bind(4, hi);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) rows.push_back({q.integer(0), q.integer(1), q.text(2)});
    if (rc != SQLITE_DONE) return fromSqlite(rc, false);
  }
  if (rows.empty()) return ERROR_FILE_NOT_FOUND;
  // Rows come in id order, which is creation order; a parent is always older
  // than its children, so the first row is the top of the tree.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> children;
  for (std::size_t k = 1; k < rows.size(); ++k) children[rows[k].parent].push_back(k);
  std::vector<std::size_t> todo{0};
  while (!todo.empty()) {
    const TreeRow& row = rows[todo.back()];
    todo.pop_back();
    const std::string name = joinKeyPath(kHiveNames[hive], row.path);
    if (name.find_first_of("\r\n") != std::string::npos) {
      *error = "key name with a line break cannot be exported: " + name;
      return ERROR_INVALID_PARAMETER;
    }
    out += '[';
    out += name;
    out += "]\n";
    Query q(st, kListValues);
    q.bind(1, row.id);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      RegValue v{q.text(0), static_cast<DWORD>(q.integer(1)), q.blob(2)};
      if (!exportValue(out, v)) {
        *error = "value name with a line break cannot be exported in " + name;
        return ERROR_INVALID_PARAMETER;
      }
    }
    if (rc != SQLITE_DONE) return fromSqlite(rc, false);
    out += '\n';
    const auto it = children.find(row.id);
    if (it != children.end()) todo.insert(todo.end(), it->second.rbegin(), it->second.rend());
  }
  return ERROR_SUCCESS;
}

// --- Steps shared by the public calls ----------------------------------------------
// All are called with the store's lock held.

// Opens the store and resolves `key`.
LONG openKeyRef(Store& st, HKEY key, KeyRef* k) {
  const LONG rc = st.ensureOpen();
  return rc != ERROR_SUCCESS ? rc : resolve(st, key, k);
}

// Starts the write transaction of a change below the key `k`, which must
// still exist once the write lock is held.
LONG beginChange(Store& st, Transaction& t, const KeyRef& k) {
  const LONG rc = t.begin(true);
  return rc != ERROR_SUCCESS ? rc : checkKey(st, k);
}

// A lookup below the key `k` found nothing: `notFound` while the key
// exists, else why it does not.
LONG missingBelow(Store& st, const KeyRef& k, LONG notFound) {
  const LONG rc = checkKey(st, k);
  return rc == ERROR_SUCCESS ? notFound : rc;
}

// Reads one row below the key `key`: the query `which` bound to the key's id
// and `arg`, its row handed to `take`. `notFound` when there is no row but the
// key exists.
template <typename Arg, typename Take>
LONG lookupBelow(HKEY key, Stmt which, const Arg& arg, LONG notFound, Take take) {
  auto lock = lockStore();
  Store& st = store();
  KeyRef k;
  LONG rc = openKeyRef(st, key, &k);
  if (rc != ERROR_SUCCESS) return rc;
  {
    Query q(st, which);
    const int r = q.bind(1, k.id).bind(2, arg).step();
    if (r == SQLITE_ROW) {
      take(q);
      return ERROR_SUCCESS;
    }
    if (r != SQLITE_DONE) return fromSqlite(r, false);
  }
  return missingBelow(st, k, notFound);
}

// Opens the store for a text import or export; the reason in `error` when not.
bool openForText(Store& st, std::string* error) {
  const LONG rc = st.ensureOpen();
  if (rc == ERROR_SUCCESS) return true;
  if (error) *error = st.lastError.empty() ? RegErrorText(rc) : st.lastError;
  return false;
}

// Opens `subKey` below `parent`; with `create`, makes its missing levels first.
LONG openKey(HKEY parent, std::string_view subKey, HKEY* result, bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  auto lock = lockStore();
  Store& st = store();
  KeyRef p;
  LONG rc = openKeyRef(st, parent, &p);
  if (rc != ERROR_SUCCESS) return rc;
  KeyPath sub;
  if ((rc = splitPath(subKey, &sub, keyDepth(*p.lpath))) != ERROR_SUCCESS) return rc;
  if (sub.names.empty()) {
    if (p.predefined) {
      *result = parent;
      return ERROR_SUCCESS;
    }
    if ((rc = keyExists(st, p.id)) != ERROR_SUCCESS) return rc;
    *result = newHandle(st, p.id, p.hive, *p.lpath, *p.path);
    return ERROR_SUCCESS;
  }
  std::string lpath = joinKeyPath(*p.lpath, sub.lpath);
  std::int64_t id = 0;
  // Most creates meet an existing key: look first without taking the write lock.
  rc = findKey(st, p, lpath, &id);
  if (create && rc == ERROR_FILE_NOT_FOUND) {
    Transaction t(st);
    if ((rc = beginChange(st, t, p)) != ERROR_SUCCESS) return rc;
    if ((rc = createKeys(st, p.hive, p.id, *p.lpath, sub, &id)) != ERROR_SUCCESS) return rc;
    rc = t.commit();
  }
  if (rc != ERROR_SUCCESS) return rc;
  *result = newHandle(st, id, p.hive, std::move(lpath), joinKeyPath(*p.path, sub.path));
  return ERROR_SUCCESS;
}

// The full name of the key a handle stands for, without asking the store
// (which may be what failed).
std::string describeKey(HKEY key) {
  if (const auto hive = predefinedHive(key)) return kHiveNames[hive];
  auto lock = lockStore();
  if (!key || !store().handles.count(key)) return "(invalid key handle)";
  return joinKeyPath(kHiveNames[key->hive], key->path);
}

// A change that did not happen is logged: most callers cannot tell the user
// more than that a setting was not saved. Only names go into the log, never
// value data (it may be a password).
LONG logChange(LONG rc, std::string_view action, const std::string& where) {
  if (rc == ERROR_SUCCESS) return rc;
  std::string text = "cannot " + std::string(action) + " " + where + ": " + RegErrorText(rc);
  if (const std::string why = RegStoreError(); !why.empty()) text += " (" + why + ")";
  logError("registry", text);
  return rc;
}

std::string valueIn(std::string_view name, HKEY key) {
  return (name.empty() ? std::string("the default value") : "value '" + std::string(cName(name)) + "'") + " in " +
         describeKey(key);
}

// Runs `change(store, key id)` in a write transaction on the key `key`, which
// must still exist once the write lock is held; commits when it succeeds.
template <typename Change>
LONG changeKey(HKEY key, Change change) {
  auto lock = lockStore();
  Store& st = store();
  KeyRef k;
  LONG rc = openKeyRef(st, key, &k);
  if (rc != ERROR_SUCCESS) return rc;
  Transaction t(st);
  if ((rc = beginChange(st, t, k)) != ERROR_SUCCESS) return rc;
  if ((rc = change(st, k.id)) != ERROR_SUCCESS) return rc;
  return t.commit();
}

LONG setValueEx(HKEY key, std::string_view name, DWORD type, const void* data, std::size_t size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  if (size > 0x7FFFFFFF) return ERROR_INVALID_PARAMETER;
  name = cName(name);
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  return changeKey(key, [&](Store& st, std::int64_t id) { return setValue(st, id, name, type, data, size); });
}

LONG replaceValues(HKEY key, const std::vector<RegValue>& values) {
  for (const RegValue& v : values)
    if (cName(v.name).size() > kMaxValueName || v.data.size() > 0x7FFFFFFF) return ERROR_INVALID_PARAMETER;
  return changeKey(key, [&](Store& st, std::int64_t id) {
    Query q(st, kDeleteKeyValues);
    const int r = q.bind(1, id).step();
    if (r != SQLITE_DONE) return fromSqlite(r, true);
    for (const RegValue& v : values) {
      const LONG rc = setValue(st, id, cName(v.name), v.type, v.data.data(), v.data.size());
      if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
  });
}

LONG deleteValueEx(HKEY key, std::string_view name) {
  name = cName(name);
  bool existed = false;
  const LONG rc = changeKey(key, [&](Store& st, std::int64_t id) { return deleteValue(st, id, name, &existed); });
  if (rc != ERROR_SUCCESS) return rc;
  return existed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG deleteKey(HKEY parent, std::string_view subKey) {
  auto lock = lockStore();
  Store& st = store();
  KeyRef p;
  LONG rc = openKeyRef(st, parent, &p);
  if (rc != ERROR_SUCCESS) return rc;
  KeyPath sub;
  if ((rc = splitPath(subKey, &sub, keyDepth(*p.lpath))) != ERROR_SUCCESS) return rc;
  if (sub.names.empty() && p.predefined) return ERROR_ACCESS_DENIED;
  const std::string lpath = joinKeyPath(*p.lpath, sub.lpath);
  Transaction t(st);
  if ((rc = t.begin(true)) != ERROR_SUCCESS) return rc;
  std::int64_t id = 0;
  if (sub.names.empty()) {
    if ((rc = keyExists(st, p.id)) != ERROR_SUCCESS) return rc;
  } else if ((rc = findKey(st, p, lpath, &id)) != ERROR_SUCCESS) {
    return rc;
  }
  if ((rc = deleteTree(st, p.hive, lpath)) != ERROR_SUCCESS) return rc;
  return t.commit();
}

}  // namespace

// --- Public calls ---------------------------------------------------------------

LONG RegOpenKeyExA(HKEY parent, std::string_view subKey, HKEY* result) {
  return openKey(parent, subKey, result, false);
}

LONG RegCreateKeyExA(HKEY parent, std::string_view subKey, HKEY* result) {
  const LONG rc = openKey(parent, subKey, result, true);
  if (rc == ERROR_SUCCESS) return rc;
  return logChange(rc, "create key", joinKeyPath(describeKey(parent), cName(subKey)));
}

LONG RegCloseKey(HKEY key) {
  if (predefinedHive(key)) return ERROR_SUCCESS;
  auto lock = lockStore();
  Store& st = store();
  if (!key || st.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, std::string_view name, DWORD* type, std::vector<std::uint8_t>* data) {
  auto lock = lockStore();
  Store& st = store();
  KeyRef k;
  const LONG rc = openKeyRef(st, key, &k);
  if (rc != ERROR_SUCCESS) return rc;
  // One step answers a present value, a missing one and a deleted key.
  Query q(st, kGetValueOrKey);
  const std::string lname = folded(cName(name));
  const int r = q.bind(1, k.id).bind(2, lname).step();
  if (r == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (r != SQLITE_ROW) return fromSqlite(r, false);
  if (q.isNull(0)) return ERROR_FILE_NOT_FOUND;
  if (type) *type = static_cast<DWORD>(q.integer(0));
  if (data) *data = q.blob(1);
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, std::string_view name, DWORD type, const void* data, std::size_t size) {
  const LONG rc = setValueEx(key, name, type, data, size);
  return rc == ERROR_SUCCESS ? rc : logChange(rc, "write", valueIn(name, key));
}

LONG RegReplaceValues(HKEY key, const std::vector<RegValue>& values) {
  const LONG rc = replaceValues(key, values);
  return rc == ERROR_SUCCESS ? rc : logChange(rc, "replace the values", "of " + describeKey(key));
}

LONG RegDeleteValueA(HKEY key, std::string_view name) {
  const LONG rc = deleteValueEx(key, name);
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? rc : logChange(rc, "delete", valueIn(name, key));
}

LONG RegDeleteKeyA(HKEY parent, std::string_view subKey) {
  const LONG rc = deleteKey(parent, subKey);
  if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return rc;
  return logChange(rc, "delete key", joinKeyPath(describeKey(parent), cName(subKey)));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, std::string* name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  return lookupBelow(key, kEnumKey, std::int64_t{index}, ERROR_NO_MORE_ITEMS,
                     [&](const Query& q) { *name = q.text(0); });
}

LONG RegEnumValueA(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<std::uint8_t>* data) {
  return lookupBelow(key, kEnumValue, std::int64_t{index}, ERROR_NO_MORE_ITEMS, [&](const Query& q) {
    if (name) *name = q.text(0);
    if (type) *type = static_cast<DWORD>(q.integer(1));
    if (data) *data = q.blob(2);
  });
}

std::vector<std::string> RegListSubKeys(HKEY key) {
  std::vector<std::string> out;
  auto lock = lockStore();
  Store& st = store();
  KeyRef k;
  if (openKeyRef(st, key, &k) != ERROR_SUCCESS) return out;
  Query q(st, kListKeys);
  q.bind(1, k.id);
  while (q.step() == SQLITE_ROW) out.push_back(q.text(0));
  return out;
}

std::vector<RegValue> RegListValues(HKEY key) {
  std::vector<RegValue> out;
  auto lock = lockStore();
  Store& st = store();
  KeyRef k;
  if (openKeyRef(st, key, &k) != ERROR_SUCCESS) return out;
  Query q(st, kListValues);
  q.bind(1, k.id);
  while (q.step() == SQLITE_ROW) out.push_back({q.text(0), static_cast<DWORD>(q.integer(1)), q.blob(2)});
  return out;
}

std::string RegKeyPath(HKEY key) {
  if (const auto hive = predefinedHive(key)) return kHiveNames[hive];
  auto lock = lockStore();
  Store& st = store();
  KeyRef k;
  if (openKeyRef(st, key, &k) != ERROR_SUCCESS) return {};
  Query q(st, kKeyPath);
  if (q.bind(1, k.id).step() == SQLITE_ROW) return joinKeyPath(kHiveNames[k.hive], q.text(0));
  return joinKeyPath(kHiveNames[k.hive], *k.path);  // deleted meanwhile: the name it was opened by
}

bool RegParseKeyName(std::string_view fullName, HKEY* hive, std::string* subKey) {
  fullName = cName(fullName);
  while (!fullName.empty() && fullName.front() == '\\') fullName.remove_prefix(1);
  const std::size_t sep = fullName.find('\\');
  const std::string_view first = fullName.substr(0, sep);
  static const struct {
    const char* name;
    const char* shortName;
    std::int64_t hive;
  } kHives[] = {{"HKEY_LOCAL_MACHINE", "HKLM", 1},
                {"HKEY_CURRENT_USER", "HKCU", 2},
                {"HKEY_DYN_DATA", "HKDD", 3},
                {"HKEY_USERS", "HKU", 4}};
  for (const auto& h : kHives) {
    if (equalsNoCase(first, h.name) || equalsNoCase(first, h.shortName)) {
      if (hive) *hive = hiveHandle(h.hive);
      if (subKey) *subKey = sep == std::string_view::npos ? std::string() : std::string(fullName.substr(sep + 1));
      return true;
    }
  }
  return false;
}

bool RegImportText(std::string_view text, std::string* error) {
  std::vector<ImportOp> ops;
  ParseError perr;
  if (!parseRegText(text, &ops, &perr)) {
    if (error) *error = "line " + std::to_string(perr.line) + ": " + perr.reason;
    return false;
  }
  auto lock = lockStore();
  Store& st = store();
  if (!openForText(st, error)) return false;
  int line = 0;
  const LONG rc = applyImport(st, ops, &line);
  if (rc != ERROR_SUCCESS) {
    if (error) {
      *error = (line ? "line " + std::to_string(line) + ": " : std::string()) + RegErrorText(rc);
    }
    return false;
  }
  return true;
}

bool RegExportText(std::string_view keyPath, std::string* out, std::string* error) {
  if (!out) return false;
  std::string text = "REGEDIT4\n\n";
  std::int64_t hive = 0;
  KeyPath sub;
  const bool all = trimBlanks(keyPath).empty();
  if (!all) {
    HKEY h = nullptr;
    std::string subText;
    if (!RegParseKeyName(keyPath, &h, &subText)) {
      if (error) *error = "unknown hive in '" + std::string(keyPath) + "'";
      return false;
    }
    if (splitPath(subText, &sub) != ERROR_SUCCESS) {
      if (error) *error = "key name longer than 255 bytes, or nested too deep";
      return false;
    }
    hive = predefinedHive(h);
  }
  auto lock = lockStore();
  Store& st = store();
  if (!openForText(st, error)) return false;
  // One read transaction, so the text is one consistent picture of the store.
  Transaction t(st);
  LONG rc = t.begin(false);
  if (rc != ERROR_SUCCESS) {
    if (error) *error = RegErrorText(rc);
    return false;
  }
  std::string why;
  if (all) {
    for (std::int64_t h = 1; h <= kHiveCount && rc == ERROR_SUCCESS; ++h)
      rc = exportTree(st, h, std::string(), text, &why);
  } else {
    rc = exportTree(st, hive, sub.lpath, text, &why);
  }
  if (rc != ERROR_SUCCESS) {
    if (error) {
      if (!why.empty())
        *error = why;
      else if (rc == ERROR_FILE_NOT_FOUND)
        *error = "key not found: " + std::string(keyPath);
      else
        *error = RegErrorText(rc);
    }
    return false;
  }
  t.commit();
  *out = std::move(text);
  return true;
}

RegStamp RegChangeStamp() {
  auto lock = lockStore();
  Store& st = store();
  RegStamp stamp;
  if (st.ensureOpen() != ERROR_SUCCESS) return stamp;  // unreadable: never equal to a good stamp
  Query q(st, kDataVersion);
  if (q.step() == SQLITE_ROW) stamp.dataVersion = static_cast<std::uint64_t>(q.integer(0));
  stamp.store = st.storeId;
  stamp.generation = st.generation;
  stamp.localWrites = st.localWrites;
  return stamp;
}

RegReadTransaction::RegReadTransaction() {
  registerForkHandlers();
  if (tlsReadDepth > 0) {
    ++tlsReadDepth;  // joins the one already open
    return;
  }
  store().mutex.lock();
  owner_ = true;
  tlsReadDepth = 1;
  Store& st = store();
  began_ = st.ensureOpen() == ERROR_SUCCESS && Query(st, kBeginRead).step() == SQLITE_DONE;
}

RegReadTransaction::~RegReadTransaction() {
  if (--tlsReadDepth > 0 || !owner_) return;
  Store& st = store();
  if (began_ && st.db && Query(st, kCommit).step() != SQLITE_DONE) Query(st, kRollback).step();
  store().mutex.unlock();
}

void RegResetStore() {
  auto lock = lockStore();
  store().close();
  store().lastError.clear();
}

std::string RegStoreError() {
  auto lock = lockStore();
  return store().lastError;
}

std::string RegErrorText(LONG code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "success";
    case ERROR_FILE_NOT_FOUND:
      return "not found";
    case ERROR_PATH_NOT_FOUND:
      return "the registry store's folder does not exist";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_INVALID_HANDLE:
      return "invalid key handle";
    case ERROR_INVALID_PARAMETER:
      return "invalid parameter";
    case ERROR_MORE_DATA:
      return "more data";
    case ERROR_NO_MORE_ITEMS:
      return "no more items";
    case ERROR_BADDB:
      return "the registry store is damaged or of a newer version";
    case ERROR_CANTREAD:
      return "cannot read the registry store";
    case ERROR_CANTWRITE:
      return "cannot write the registry store";
    case ERROR_KEY_DELETED:
      return "the key was deleted";
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace tarrivo::platform
