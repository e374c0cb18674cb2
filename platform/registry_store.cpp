// The store under the emulated registry: the SQLite connection, its schema
// (and the upgrade of a store of the first format) and the fork handling.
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

#include "platform/registry_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "platform/paths.h"

extern "C" char** environ;

namespace tarrivo::platform::regimpl {

namespace {

constexpr auto kBusyTimeout = std::chrono::seconds(10);
// 2: the HKEY_USERS hive (its root row is added to a store of version 1).
constexpr int kSchemaVersion = 2;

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

bool sameEnv(const char* now, bool wasSet, const std::string& was) { return now ? (wasSet && was == now) : !wasSet; }

// The store holds passwords: owner-only, also for the WAL files SQLite
// creates beside it (it gives them the mode of the database file).
void restrictMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) != 0) {
    chmod(path.c_str(), 0600);
  }
}

}  // namespace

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

// Opens the store when needed. Called with `mutex` held by every entry.
LONG Store::ensureOpen() {
  // A fork closes the connection first (forkPrepare), so an open one is
  // this process's own. Inside a read transaction the store stays the one
  // it began on.
  if (db && (tlsReadDepth > 0 || !envChanged())) return ERROR_SUCCESS;
  if (db) close();
  return open(getpid());
}

void Store::close() {
  unmapCommitCounter();
  for (auto*& s : stmts_) {
    if (s) sqlite3_finalize(s);
    s = nullptr;
  }
  if (db) sqlite3_close_v2(db);
  db = nullptr;
}

sqlite3_stmt* Store::stmt(Stmt which) {
  sqlite3_stmt*& s = stmts_[which];
  if (!s && sqlite3_prepare_v3(db, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    s = nullptr;
  }
  return s;
}

int Store::busyHandler(void* self, int count) {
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

// The environment is looked at again only when its table changed: setenv
// and unsetenv replace, add or remove entries (the table's end moves or
// an entry's pointer changes), so an unchanged table cannot name another
// store. This keeps a search of the environment off every call.
bool Store::envTableSame() const {
  char** table = environ;
  if (table != envTable_ || !table) return false;
  if (table[envCount_] != nullptr || (envCount_ > 0 && table[envCount_ - 1] != envLast_)) return false;
  return (regSlot_ < 0 || table[regSlot_] == regEntry_) && (homeSlot_ < 0 || table[homeSlot_] == homeEntry_);
}

bool Store::envChanged() {
  if (envTableSame()) return false;
  const bool changed = !sameEnv(std::getenv("TARRIVO_REGISTRY"), regSet_, regEnv_) ||
                       !sameEnv(std::getenv("TARRIVO_HOME"), homeSet_, homeEnv_);
  if (!changed) rememberEnvTable();
  return changed;
}

void Store::rememberEnvTable() {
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

void Store::rememberEnv() {
  const char* r = std::getenv("TARRIVO_REGISTRY");
  const char* h = std::getenv("TARRIVO_HOME");
  regSet_ = r != nullptr;
  regEnv_ = r ? r : "";
  homeSet_ = h != nullptr;
  homeEnv_ = h ? h : "";
  rememberEnvTable();
}

LONG Store::fail(LONG code, std::string text) {
  lastError = std::move(text);
  close();
  return code;
}

LONG Store::open(pid_t pid) {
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
  mapCommitCounter(path + "-stamp");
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

int Store::userVersion() {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) return -1;
  int v = -1;
  if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  return v;
}

LONG Store::createSchema() {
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
  const bool committed = execPragma("COMMIT");
  noteCommit();
  if (!committed) {
    execPragma("ROLLBACK");
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
              "the commit counter is shared between processes: it must not need a lock of this process");

void Store::mapCommitCounter(const std::string& path) {
  unmapCommitCounter();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  restrictMode(path);
  struct stat st {};
  // Only ever grown (never cut while another program has it mapped); a
  // concurrent grow to the same length keeps what was counted.
  const bool sized =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_size >= static_cast<off_t>(sizeof(std::uint64_t)) || ftruncate(fd, sizeof(std::uint64_t)) == 0);
  void* p = sized ? mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (p == MAP_FAILED) return;
  sharedCommits = static_cast<std::uint64_t*>(p);
  ownCommits = 0;
}

void Store::unmapCommitCounter() {
  if (sharedCommits) munmap(sharedCommits, sizeof(std::uint64_t));
  sharedCommits = nullptr;
  ownCommits = 0;
}

void Store::noteCommit() {
  if (!sharedCommits) return;
  std::atomic_ref<std::uint64_t>(*sharedCommits).fetch_add(1, std::memory_order_acq_rel);
  ++ownCommits;
}

std::uint64_t Store::othersCommits() const {
  return std::atomic_ref<std::uint64_t>(*sharedCommits).load(std::memory_order_acquire) - ownCommits;
}

bool Store::readStoreId() {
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

bool Store::execPragma(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Store& store() {
  static Store* s = new Store;  // never destroyed: handles may outlive static destruction order
  return *s;
}

namespace {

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

}  // namespace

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

}  // namespace tarrivo::platform::regimpl
