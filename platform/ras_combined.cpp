// The phone book and the installed provider (the network manager's
// profiles) answering the RAS calls together. The phone book comes first:
// a name it holds is always its own entry, and the provider renames any of
// its entries that would share a name with one.
#include <mutex>

#include "platform/ras_internal.h"

namespace tarrivo::platform {
namespace {

// The installed provider, not owned here; every read and write of gProvider goes through
// setRasProvider and rasProvider under gProviderMutex.
std::mutex gProviderMutex;
RasProvider* gProvider = nullptr;

// Connection handles with kRasProviderHandleBit set are sent to the provider by of(); all others
// go to the system backend.
bool isProviderHandle(HRASCONN h) { return (h & kRasProviderHandleBit) != 0; }

class CombinedBackend final : public RasBackend {
 public:
  // Phone book entries come first and the provider's follow. If the provider fails or has none,
  // the phone book's own result and code stand. If only the phone book failed, its partial output
  // is cleared: a failed phone book plus two provider entries yields just those two and 0.
  DWORD enumEntries(std::string_view phonebook, std::vector<RASENTRYNAMEA>* entries) override {
    const DWORD rc = base().enumEntries(phonebook, entries);
    RasProvider* p = providerFor(phonebook);
    if (!p) return rc;
    std::vector<RASENTRYNAMEA> more;
    if (p->enumEntries(phonebook, &more) != 0 || more.empty()) return rc;
    if (rc != 0) entries->clear();
    entries->insert(entries->end(), more.begin(), more.end());
    return 0;
  }
  // The provider is asked only when the phone book reports the entry missing and the phone book is
  // the default one; any other phone book error is returned unchanged.
  DWORD getEntryProperties(std::string_view phonebook, std::string_view name, RASENTRYA* entry) override {
    const DWORD rc = base().getEntryProperties(phonebook, name, entry);
    RasProvider* p = rc == ERROR_CANNOT_FIND_PHONEBOOK_ENTRY ? providerFor(phonebook) : nullptr;
    return p ? p->getEntryProperties(phonebook, name, entry) : rc;
  }
  DWORD setEntryProperties(std::string_view phonebook, std::string_view name, const RASENTRYA& entry) override {
    // A profile of the network manager is edited with its own tools.
    if (providerHas(phonebook, name)) return RAS_ERROR_NOT_SUPPORTED;
    return base().setEntryProperties(phonebook, name, entry);
  }
  // Same fallback rule as getEntryProperties. For a provider entry the provider's own
  // passwordStored answer is ignored; the flag is true only if the suite's store holds a password
  // for this phone book path and entry, and otherwise the password comes back empty.
  DWORD getEntryDialParams(std::string_view phonebook, RASDIALPARAMSA* params, bool* passwordStored) override {
    const DWORD rc = base().getEntryDialParams(phonebook, params, passwordStored);
    RasProvider* p = rc == ERROR_CANNOT_FIND_PHONEBOOK_ENTRY ? providerFor(phonebook) : nullptr;
    if (!p) return rc;
    bool unused = false;
    if (const DWORD prc = p->getEntryDialParams(phonebook, params, &unused); prc != 0) return prc;
    // A password saved with the suite for this profile (never written into the profile).
    const auto saved = rasimpl::loadPassword(rasimpl::phonebookPath(phonebook), params->szEntryName);
    *passwordStored = saved.has_value();
    params->szPassword = saved.value_or(std::string());
    return 0;
  }
  DWORD getEntryUserName(std::string_view phonebook, std::string_view name, std::string* userName) override {
    const DWORD rc = base().getEntryUserName(phonebook, name, userName);
    RasProvider* p = rc == ERROR_CANNOT_FIND_PHONEBOOK_ENTRY ? providerFor(phonebook) : nullptr;
    return p ? p->getEntryUserName(phonebook, name, userName) : rc;
  }
  // The provider's names depend on the phone book's: either one changing
  // gives a new number.
  std::uint64_t entriesVersion() override {
    const std::uint64_t own = base().entriesVersion();
    RasProvider* p = provider();
    const std::uint64_t theirs = p ? p->entriesVersion() : 0;
    // The backend and provider are queried outside the lock; only the seen values and version_ are
    // guarded. A swapped or removed provider also counts as a change, and repeated calls with
    // nothing changed return the same number.
    std::lock_guard lock(versionMutex_);
    if (own != seenOwn_ || theirs != seenTheirs_ || p != seenProvider_) {
      seenOwn_ = own;
      seenTheirs_ = theirs;
      seenProvider_ = p;
      version_ = newRasEntriesVersion();
    }
    return version_;
  }
  DWORD setEntryDialParams(std::string_view phonebook, const RASDIALPARAMSA& params, bool removePassword) override {
    const DWORD rc = base().setEntryDialParams(phonebook, params, removePassword);
    // Only a name the phone book lacks but the provider holds is diverted, and only the password
    // is kept, in the suite's store; removePassword becomes nullopt, a removal. A failed store is
    // reported as ERROR_CANNOT_WRITE_PHONEBOOK.
    if (rc != ERROR_CANNOT_FIND_PHONEBOOK_ENTRY || !providerHas(phonebook, params.szEntryName)) return rc;
    const std::string path = rasimpl::phonebookPath(phonebook);
    const std::optional<std::string> password =
        removePassword ? std::nullopt : std::optional<std::string>(params.szPassword);
    return rasimpl::storePassword(path, params.szEntryName, password) ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
  }
  DWORD deleteEntry(std::string_view phonebook, std::string_view name) override {
    // A phone book entry of the same name can still be deleted, because providerHas is false
    // whenever the phone book finds the name.
    if (providerHas(phonebook, name)) return RAS_ERROR_NOT_SUPPORTED;
    return base().deleteEntry(phonebook, name);
  }
  DWORD dial(std::string_view phonebook, const RASDIALPARAMSA& params, RasDialFunc notifier,
             HRASCONN* handle) override {
    // The phone book wins a name clash: providerHas is true only when the phone book lacks the
    // name, so such a name dials through the system backend.
    RasProvider* p = providerHas(phonebook, params.szEntryName) ? provider() : nullptr;
    if (p) return p->dial(phonebook, params, std::move(notifier), handle);
    return base().dial(phonebook, params, std::move(notifier), handle);
  }
  DWORD hangUp(HRASCONN handle) override { return of(handle).hangUp(handle); }
  // Same merge rule as enumEntries, but the provider is asked whenever one is installed, with no
  // default phone book check.
  DWORD enumConnections(std::vector<RASCONNA>* connections) override {
    const DWORD rc = base().enumConnections(connections);
    RasProvider* p = provider();
    if (!p) return rc;
    std::vector<RASCONNA> more;
    if (p->enumConnections(&more) != 0 || more.empty()) return rc;
    if (rc != 0) connections->clear();
    connections->insert(connections->end(), more.begin(), more.end());
    return 0;
  }
  DWORD getConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) override {
    return of(handle).getConnectStatus(handle, status);
  }
  DWORD getProjectionInfo(HRASCONN handle, RASPPPIPA* info) override {
    return of(handle).getProjectionInfo(handle, info);
  }
  DWORD getConnectionStatistics(HRASCONN handle, RAS_STATS* stats) override {
    return of(handle).getConnectionStatistics(handle, stats);
  }
  bool hasConnectionStatistics() override { return base().hasConnectionStatistics(); }
  bool getConnectionInfo(HRASCONN handle, RasConnectionInfo* info) override {
    return of(handle).getConnectionInfo(handle, info);
  }

 private:
  static RasBackend& base() { return systemRasBackend(); }
  static RasProvider* provider() { return rasProvider(); }
  // Picks the backend owning a handle; a provider handle seen while no provider is installed goes
  // to the system backend.
  RasBackend& of(HRASCONN handle) {
    RasProvider* p = isProviderHandle(handle) ? provider() : nullptr;
    return p ? static_cast<RasBackend&>(*p) : base();
  }
  // The provider for the default phone book, told the names that phone book takes.
  RasProvider* providerFor(std::string_view phonebook) {
    RasProvider* p = provider();
    // Only the phone book whose path equals the default path gets a provider. The phone book's
    // current names are passed on each call so the provider's renaming tracks them; if listing
    // fails, the taken list is empty.
    if (!p || rasimpl::phonebookPath(phonebook) != rasimpl::phonebookPath({})) return nullptr;
    std::vector<RASENTRYNAMEA> own;
    std::vector<std::string> taken;
    if (base().enumEntries(phonebook, &own) == 0)
      for (auto& e : own) taken.push_back(std::move(e.szEntryName));
    p->setTakenNames(std::move(taken));
    return p;
  }
  std::mutex versionMutex_;
  std::uint64_t seenOwn_ = 0, seenTheirs_ = 0, version_ = 0;
  RasProvider* seenProvider_ = nullptr;

  // True only when the phone book answers exactly ERROR_CANNOT_FIND_PHONEBOOK_ENTRY and the
  // provider then finds the name; any other phone book error counts as not the provider's.
  bool providerHas(std::string_view phonebook, std::string_view name) {
    RASENTRYA entry;
    if (base().getEntryProperties(phonebook, name, &entry) != ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) return false;
    RasProvider* p = providerFor(phonebook);
    return p && p->getEntryProperties(phonebook, name, &entry) == 0;
  }
};

}  // namespace

void setRasProvider(RasProvider* p) {
  std::lock_guard lock(gProviderMutex);
  gProvider = p;
}

RasProvider* rasProvider() {
  std::lock_guard lock(gProviderMutex);
  return gProvider;
}

namespace rasimpl {
// Returns the system backend directly while no provider is installed; the single CombinedBackend
// is built on first need and reads the provider again on every call.
RasBackend& combinedRasBackend() {
  static CombinedBackend combined;
  return rasProvider() ? static_cast<RasBackend&>(combined) : systemRasBackend();
}
}  // namespace rasimpl

}  // namespace tarrivo::platform
