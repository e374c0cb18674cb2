// The key and value rows of the emulated registry's store.

#include "platform/registry_store.h"

namespace tarrivo::platform::regimpl {

// A function-local static, so the hive KeyRefs that resolve fills can point at it and the pointer
// outlasts every call.
const std::string& emptyString() {
  static const std::string s;
  return s;
}

// A predefined hive maps to its root row without a handle lookup. Any other handle must be in
// `handles` and carry this store's id. The KeyRef points into the handle's own strings, so it
// stays valid only while the handle does.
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

LONG keyExists(Store& st, std::int64_t id) {
  Query q(st, kKeyExists);
  const int rc = q.bind(1, id).step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  // No row means the key was deleted; any other failure maps as a read error.
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return fromSqlite(rc, false);
}

HKEY newHandle(Store& st, std::int64_t id, std::int64_t hive, std::string lpath, std::string path) {
  auto* h = new RegKeyObject{id, hive, std::move(lpath), std::move(path), st.storeId};
  // Registering the handle is what lets resolve accept it later.
  st.handles.insert(h);
  return h;
}

LONG findKey(Store& st, const KeyRef& parent, const std::string& lpath, std::int64_t* id) {
  // For an opened key the lookup is also bound to the parent's row id, so a vanished parent yields
  // no row.
  Query q(st, parent.predefined ? kFindKey : kFindKeyUnder);
  q.bind(1, parent.hive).bind(2, lpath);
  if (!parent.predefined) q.bind(3, parent.id);
  const int rc = q.step();
  if (rc == SQLITE_ROW) {
    *id = q.integer(0);
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return fromSqlite(rc, false);
  // After a miss, one more lookup tells a deleted parent (ERROR_KEY_DELETED) from a plain missing
  // child (ERROR_FILE_NOT_FOUND).
  if (!parent.predefined && keyExists(st, parent.id) == ERROR_KEY_DELETED) return ERROR_KEY_DELETED;
  return ERROR_FILE_NOT_FOUND;
}

// The deepest existing level is looked for from the bottom up, so the usual
// case (the key or its parent exists) costs one or two lookups, and the work
// grows with what is written, not with the square of the depth.
LONG createKeys(Store& st, std::int64_t hive, std::int64_t parentId, const std::string& parentLpath, const KeyPath& sub,
                std::int64_t* id) {
  const std::size_t levels = sub.names.size();
  // ends[i]: length of the folded path down to level i of `sub` (i = 0 is
  // the parent itself).
  std::vector<std::size_t> ends(levels + 1);
  // Example: parent lpath "a" with folded one-letter names b, c builds "a\b\c" with ends {1, 3,
  // 5}.
  std::string lpath = parentLpath;
  ends[0] = lpath.size();
  for (std::size_t i = 0; i < levels; ++i) {
    // Under a hive root the parent path is empty, so the first level gets no leading "\".
    if (!lpath.empty()) lpath += '\\';
    appendFolded(lpath, sub.names[i]);
    ends[i + 1] = lpath.size();
  }
  std::size_t have = 0;  // levels of `sub` that exist
  std::int64_t current = parentId;
  std::string path;  // their path as spelled when they were created
  // Stops at the deepest level that exists; each missing level costs one failed lookup.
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
  // Nothing of `sub` exists yet, so the spelled path starts from the parent's row. For a hive root
  // it starts empty.
  if (have == 0 && parentId != hiveRootRow(hive)) {
    Query q(st, kKeyPath);
    const int rc = q.bind(1, parentId).step();
    // The parent row is gone: ERROR_KEY_DELETED.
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
    // Each new row's id becomes the parent of the next level.
    current = sqlite3_last_insert_rowid(st.db);
  }
  *id = current;
  return ERROR_SUCCESS;
}

LONG deleteTree(Store& st, std::int64_t hive, const std::string& lpath) {
  // lpath "x" gives lo "x\" and hi "x]". Under byte order, exactly the descendants of "x" fall in
  // [lo, hi), besides "x" itself.
  const std::string lo = lpath + '\\';
  const std::string hi = lpath + char('\\' + 1);
  // Values go first, because their delete finds its keys through the key rows it would otherwise
  // lose.
  for (Stmt which : {kDeleteTreeValues, kDeleteTreeKeys}) {
    Query q(st, which);
    const int rc = q.bind(1, hive).bind(2, lpath).bind(3, lo).bind(4, hi).step();
    if (rc != SQLITE_DONE) return fromSqlite(rc, true);
  }
  return ERROR_SUCCESS;
}

LONG setValue(Store& st, std::int64_t key, std::string_view name, DWORD type, const void* data, std::size_t size) {
  Query q(st, kSetValue);
  // On a rewrite only type and data change, so a name rewritten in another case keeps its first
  // spelling.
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

LONG openKeyRef(Store& st, HKEY key, KeyRef* k) {
  const LONG rc = st.ensureOpen();
  return rc != ERROR_SUCCESS ? rc : resolve(st, key, k);
}

LONG beginChange(Store& st, Transaction& t, const KeyRef& k) {
  const LONG rc = t.begin(true);
  // The existence check runs after the write lock is taken, so no other writer can delete the key
  // between the check and the change.
  return rc != ERROR_SUCCESS ? rc : checkKey(st, k);
}

LONG missingBelow(Store& st, const KeyRef& k, LONG notFound) {
  const LONG rc = checkKey(st, k);
  return rc == ERROR_SUCCESS ? notFound : rc;
}

}  // namespace tarrivo::platform::regimpl
