#pragma once
// The SQLite store under the emulated registry (inside the registry only):
// the connection, its statements and transactions, and the key and value
// rows. Apart from store(), lockStore() and registerForkHandlers(), every
// function here is called with the store's lock held (lockStore, or a read
// transaction of the calling thread).

#include <sqlite3.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_names.h"

namespace tarrivo::platform {

struct RegKeyObject {
  std::int64_t id = 0;      // row of the key
  std::int64_t hive = 0;    // row of its hive root
  std::string lpath;        // folded path below the hive ("" for the hive)
  std::string path;         // the path as it was asked for
  std::uint64_t store = 0;  // id of the store the row belongs to
};

namespace regimpl {

inline constexpr const char* kHiveNames[] = {"", "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_DYN_DATA",
                                             "HKEY_USERS"};
inline constexpr std::int64_t kHiveCount = 4;

inline std::int64_t predefinedHive(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return 1;
  if (key == HKEY_CURRENT_USER) return 2;
  if (key == HKEY_DYN_DATA) return 3;
  if (key == HKEY_USERS) return 4;
  return 0;
}

// The key row of a hive's root. The first three hives have the rows 1-3; a
// hive added later has the negative of its number, which no key row made by
// the store ever takes, so stores of an older version keep their key rows.
inline std::int64_t hiveRootRow(std::int64_t hive) { return hive <= 3 ? hive : -hive; }

HKEY hiveHandle(std::int64_t hive);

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

// Read transactions (RegReadTransaction) this thread has open; while one is,
// the thread holds the store's lock throughout.
inline thread_local int tlsReadDepth = 0;

// The process's connection to the store.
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

  // Commits of every program on this store, counted in a small file beside
  // it (<store>-stamp) that each program maps: every writer adds one after
  // its commit, so a reader learns of a change without a statement. Null
  // where the file cannot be had; RegChangeStamp then asks SQLite.
  std::uint64_t* sharedCommits = nullptr;
  // Of those, this process's own on the current connection (counted through
  // localWrites instead).
  std::uint64_t ownCommits = 0;
  // Other programs' commits when the open read or write transaction of
  // RegReadTransaction / RegWriteTransaction began: what its stamp says.
  std::uint64_t othersAtBegin = 0;
  // Called after a commit of a transaction that wrote.
  void noteCommit();
  // Other programs' commits so far (sharedCommits must be set).
  std::uint64_t othersCommits() const;

  // Opens the store when needed. Called with `mutex` held by every entry.
  LONG ensureOpen();
  void close();
  sqlite3_stmt* stmt(Stmt which);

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

  static int busyHandler(void* self, int count);
  bool envTableSame() const;
  bool envChanged();
  void rememberEnvTable();
  void rememberEnv();
  LONG fail(LONG code, std::string text);
  LONG open(pid_t pid);
  void mapCommitCounter(const std::string& path);
  void unmapCommitCounter();
  bool execPragma(const char* sql);
  int userVersion();
  LONG createSchema();
  bool readStoreId();
};

Store& store();
void registerForkHandlers();
std::unique_lock<std::mutex> lockStore();

LONG fromSqlite(int rc, bool write);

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
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LONG begin(bool write) {
    nested_ = tlsReadDepth > 0;
    if (nested_ && !write) return ERROR_SUCCESS;
    const int rc = Query(st_, nested_ ? kSavepoint : write ? kBeginWrite : kBeginRead).step();
    active_ = rc == SQLITE_DONE;
    write_ = write;
    if (active_ && write) ++st_.localWrites;
    return active_ ? ERROR_SUCCESS : fromSqlite(rc == SQLITE_ROW ? SQLITE_ERROR : rc, write);
  }
  LONG commit() {
    if (nested_ && !active_) return ERROR_SUCCESS;  // a read joined to the outer transaction
    const int rc = Query(st_, nested_ ? kRelease : kCommit).step();
    // A nested write is counted when the outer transaction commits.
    if (write_ && !nested_) st_.noteCommit();
    if (rc != SQLITE_DONE) return fromSqlite(rc, true);
    active_ = false;
    return ERROR_SUCCESS;
  }

 private:
  Store& st_;
  bool active_ = false;
  bool nested_ = false;
  bool write_ = false;
};

// --- Key and value rows (registry_rows.cpp) ------------------------------------

// The key a handle stands for.
struct KeyRef {
  std::int64_t id = 0;
  std::int64_t hive = 0;
  const std::string* lpath = nullptr;
  const std::string* path = nullptr;
  bool predefined = false;
};

const std::string& emptyString();

LONG resolve(Store& st, HKEY key, KeyRef* out);
// ERROR_SUCCESS when the key row exists, ERROR_KEY_DELETED when not.
LONG keyExists(Store& st, std::int64_t id);
inline LONG checkKey(Store& st, const KeyRef& k) { return k.predefined ? ERROR_SUCCESS : keyExists(st, k.id); }
HKEY newHandle(Store& st, std::int64_t id, std::int64_t hive, std::string lpath, std::string path);
// Finds `lpath` in `hive`, also checking that the parent key still exists.
LONG findKey(Store& st, const KeyRef& parent, const std::string& lpath, std::int64_t* id);
// Inside a write transaction: makes every missing level of `sub` below the
// key `parent` (whose existence is already checked). Gives the id of the last.
LONG createKeys(Store& st, std::int64_t hive, std::int64_t parentId, const std::string& parentLpath, const KeyPath& sub,
                std::int64_t* id);
// Inside a write transaction: deletes the key `lpath` of `hive` with everything below it.
LONG deleteTree(Store& st, std::int64_t hive, const std::string& lpath);
LONG setValue(Store& st, std::int64_t key, std::string_view name, DWORD type, const void* data, std::size_t size);
LONG deleteValue(Store& st, std::int64_t key, std::string_view name, bool* existed);

// Opens the store and resolves `key`.
LONG openKeyRef(Store& st, HKEY key, KeyRef* k);
// Starts the write transaction of a change below the key `k`, which must
// still exist once the write lock is held.
LONG beginChange(Store& st, Transaction& t, const KeyRef& k);
// A lookup below the key `k` found nothing: `notFound` while the key
// exists, else why it does not.
LONG missingBelow(Store& st, const KeyRef& k, LONG notFound);

}  // namespace regimpl
}  // namespace tarrivo::platform
