// Emulated registry over SQLite: the public calls.
//
// The parts: registry_store.* (the connection, schema and key and value
// rows: registry_rows.cpp), registry_names.* (name folding and key paths)
// and registry_text.cpp (REGEDIT4 import and export).

#include "platform/registry.h"

#include "platform/log.h"
#include "platform/registry_store.h"

namespace tarrivo::platform {

using namespace regimpl;

namespace {

// --- Steps shared by the public calls ----------------------------------------------
// All are called with the store's lock held.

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

RegStamp RegChangeStamp() {
  auto lock = lockStore();
  Store& st = store();
  RegStamp stamp;
  if (st.ensureOpen() != ERROR_SUCCESS) return stamp;  // unreadable: never equal to a good stamp
  if (st.sharedCommits) {
    // Inside a transaction the stamp is that of its beginning: counted
    // before its picture was taken, it can only be older than what was read.
    stamp.dataVersion = tlsReadDepth > 0 ? st.othersAtBegin : st.othersCommits();
  } else {
    Query q(st, kDataVersion);
    if (q.step() == SQLITE_ROW) stamp.dataVersion = static_cast<std::uint64_t>(q.integer(0));
  }
  stamp.store = st.storeId;
  stamp.generation = st.generation;
  stamp.localWrites = st.localWrites;
  return stamp;
}

namespace {

// This thread's outermost transaction begins: the store is taken and the
// other programs' commits so far are noted. True when the store is open.
bool openOutermost() {
  Store& st = store();
  st.mutex.lock();
  tlsReadDepth = 1;
  const bool open = st.ensureOpen() == ERROR_SUCCESS;
  if (open && st.sharedCommits) st.othersAtBegin = st.othersCommits();
  return open;
}

}  // namespace

RegReadTransaction::RegReadTransaction() {
  registerForkHandlers();
  if (tlsReadDepth > 0) {
    ++tlsReadDepth;  // joins the one already open
    return;
  }
  owner_ = true;
  const bool open = openOutermost();
  Store& st = store();
  writesAtBegin_ = st.localWrites;
  began_ = open && Query(st, kBeginRead).step() == SQLITE_DONE;
}

RegReadTransaction::~RegReadTransaction() {
  if (--tlsReadDepth > 0 || !owner_) return;
  Store& st = store();
  if (began_ && st.db) {
    if (Query(st, kCommit).step() != SQLITE_DONE) Query(st, kRollback).step();
    if (st.localWrites != writesAtBegin_) st.noteCommit();  // writes made inside it
  }
  store().mutex.unlock();
}

RegWriteTransaction::RegWriteTransaction() {
  registerForkHandlers();
  if (tlsReadDepth > 0) {
    // Inside another transaction of this thread: part of it.
    ++tlsReadDepth;
    began_ = true;
    return;
  }
  owner_ = true;
  const bool open = openOutermost();
  Store& st = store();
  began_ = open && Query(st, kBeginWrite).step() == SQLITE_DONE;
  if (began_) ++st.localWrites;
}

bool RegWriteTransaction::commit() {
  if (!began_ || done_) return false;
  done_ = true;
  if (!owner_) return true;  // the outer transaction commits
  Store& st = store();
  const bool committed = st.db && Query(st, kCommit).step() == SQLITE_DONE;
  if (st.db) st.noteCommit();
  if (committed) return true;
  if (st.db) Query(st, kRollback).step();
  return false;
}

RegWriteTransaction::~RegWriteTransaction() {
  if (--tlsReadDepth > 0 || !owner_) return;
  Store& st = store();
  if (began_ && !done_ && st.db) Query(st, kRollback).step();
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
