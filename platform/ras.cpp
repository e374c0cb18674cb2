// The RAS calls: argument checks common to every backend, then the current
// backend. Also the error texts and the entry dialog hooks.
#include "platform/ras.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/codepage.h"
#include "platform/ras_internal.h"
#include "platform/system.h"

namespace tarrivo::platform {
namespace {

// Guards gBackend: rasBackend, setRasBackend and RasSystemBackendInUse each read or write the
// pointer only while holding it.
std::mutex gBackendMutex;
// The injected backend, not owned here; null means rasBackend falls back to
// rasimpl::combinedRasBackend().
RasBackend* gBackend = nullptr;

// Guards both dialog hooks; the Ras*PhonebookEntryA calls copy a hook under it and run the copy
// after releasing it.
std::mutex gDialogMutex;
RasCreateEntryDialog gCreateDialog;
RasEditEntryDialog gEditDialog;

// One row of kErrorTexts: a result code and its text in English and in Chinese, chosen by
// RasGetErrorStringA from the ANSI code page.
struct ErrorText {
  DWORD code;
  const char* en;
  const char* cn;
};

// Texts for the codes the suite meets while dialling and hanging up.
constexpr ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully.", "操作成功完成。"},
    {RAS_ERROR_INVALID_HANDLE, "The connection handle is not valid.", "连接句柄无效。"},
    {RAS_ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available.", "内存不足。"},
    {RAS_ERROR_NOT_SUPPORTED, "This function is not supported here.", "此处不支持该功能。"},
    {RAS_ERROR_INVALID_PARAMETER, "A parameter is not valid.", "参数无效。"},
    {RAS_ERROR_CANCELLED, "The operation was cancelled by the user.", "操作已被用户取消。"},
    {PENDING, "An operation is pending.", "操作正在进行中。"},
    {ERROR_BUFFER_TOO_SMALL, "The buffer is too small.", "缓冲区太小。"},
    {ERROR_DEVICE_DOES_NOT_EXIST, "The device does not exist.", "设备不存在。"},
    {ERROR_DEVICETYPE_DOES_NOT_EXIST, "The device type does not exist.", "设备类型不存在。"},
    {ERROR_PORT_NOT_FOUND, "The port was not found.", "找不到端口。"},
    {ERROR_PORT_DISCONNECTED, "The port was disconnected.", "端口已断开。"},
    {ERROR_CANNOT_OPEN_PHONEBOOK, "The phone book file cannot be opened.", "无法打开电话簿文件。"},
    {ERROR_CANNOT_LOAD_PHONEBOOK, "The phone book file cannot be loaded.", "无法加载电话簿文件。"},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "The phone book entry cannot be found.", "找不到电话簿项。"},
    {ERROR_CANNOT_WRITE_PHONEBOOK, "The phone book file cannot be written.", "无法写入电话簿文件。"},
    {ERROR_CORRUPT_PHONEBOOK, "The phone book file holds invalid information.", "电话簿文件中有无效信息。"},
    {ERROR_DISCONNECTION, "The connection was closed.", "连接已关闭。"},
    {ERROR_REMOTE_DISCONNECTION, "The connection was closed by the remote computer.", "连接被远程计算机关闭。"},
    {ERROR_HARDWARE_FAILURE, "The modem was disconnected because of a hardware failure.",
     "由于硬件故障，调制解调器已断开。"},
    {ERROR_USER_DISCONNECTION, "The connection was closed by the user.", "用户断开了连接。"},
    {ERROR_INVALID_SIZE, "The structure size is not valid.", "结构大小无效。"},
    {ERROR_PORT_NOT_AVAILABLE, "The modem is already in use or is not configured for dialing out.",
     "调制解调器正在使用或未配置为拨出。"},
    {ERROR_CANNOT_PROJECT_CLIENT, "The computer could not be registered on the remote network.",
     "无法在远程网络上注册计算机。"},
    {ERROR_UNKNOWN, "An unknown error occurred.", "发生未知错误。"},
    {ERROR_NO_CONNECTION, "The connection dropped.", "连接已断开。"},
    {ERROR_LINE_BUSY, "The line is busy.", "线路忙。"},
    {ERROR_VOICE_ANSWER, "A person answered instead of a modem.", "应答的不是调制解调器而是人。"},
    {ERROR_NO_ANSWER, "The remote computer did not answer.", "远程计算机没有应答。"},
    {ERROR_NO_CARRIER, "No carrier was detected.", "未检测到载波。"},
    {ERROR_NO_DIALTONE, "No dial tone was detected.", "未检测到拨号音。"},
    {ERROR_AUTHENTICATION_FAILURE, "Access was denied because the user name or password is not valid on the domain.",
     "用户名或密码无效，访问被拒绝。"},
    {ERROR_PORT_OR_DEVICE, "There is a hardware failure in the modem or the port.", "调制解调器或端口出现硬件故障。"},
    {ERROR_PPP_TIMEOUT, "The remote computer did not respond in time.", "远程计算机没有及时响应。"},
    {ERROR_PPPD_NOT_PERMITTED,
     "pppd may not dial for this user or cannot open the modem: the user must be in the dip group and the peer "
     "file written by root (see the user guide).",
     "pppd 不允许当前用户拨号或无法打开调制解调器：用户必须属于 dip 组，拨号对端文件必须由 root 编写（见使用指南）。"},
    {ERROR_PROJECTION_NOT_COMPLETE, "The network settings of the connection are not complete yet.",
     "连接的网络设置尚未完成。"},
    {ERROR_PPP_LCP_TERMINATED, "The PPP link control protocol was terminated.", "PPP 链路控制协议被终止。"},
    {ERROR_PROTOCOL_NOT_CONFIGURED, "The network protocol is not configured.", "未配置该网络协议。"},
};

// Records whose byte size the caller offers: true when `count` records fit.
bool fits(DWORD* lpcb, DWORD recordSize, std::size_t count) {
  // Computed in 64 bits so a large count cannot wrap before the comparison: 3 entries of 264 bytes
  // need 792.
  const std::uint64_t needed = static_cast<std::uint64_t>(recordSize) * count;
  const bool ok = *lpcb >= needed;
  *lpcb = static_cast<DWORD>(needed);
  // *lpcb now holds the bytes needed whether or not they fit, so a caller that offered 528 for
  // those 3 entries gets false and learns it must offer 792.
  return ok;
}

}  // namespace

// The lock covers only reading the pointer; the returned reference is used after it is released,
// so an injected backend must outlive calls already under way.
RasBackend& rasBackend() {
  std::lock_guard lock(gBackendMutex);
  if (gBackend) return *gBackend;
  return rasimpl::combinedRasBackend();
}

// Passing nullptr makes rasBackend fall back to the rasimpl backend again.
void setRasBackend(RasBackend* backend) {
  std::lock_guard lock(gBackendMutex);
  gBackend = backend;
}

// True only while no backend has been injected through setRasBackend.
bool RasSystemBackendInUse() {
  std::lock_guard lock(gBackendMutex);
  return gBackend == nullptr;
}

// Checks length first, then blanks at either end, then each byte; an empty name or one over
// RAS_MaxEntryName ANSI bytes fails before any byte is examined.
bool RasIsValidEntryName(std::string_view name) {
  // The limit counts bytes of the ANSI code page, as the Windows field does.
  if (name.empty() || ansiLength(name) > RAS_MaxEntryName) return false;
  // Leading or trailing blanks would not survive the INI file; brackets end
  // the section header; control characters never belong in a name.
  if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t') return false;
  // Bytes are taken as unsigned, so bytes of 0x80 and above (multibyte ANSI text) pass; only ASCII
  // control bytes, DEL and the two brackets are refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']') return false;
  return true;
}

DWORD RasEnumEntriesA(std::string_view phonebook, std::vector<RASENTRYNAMEA>* entries, DWORD* lpcb, DWORD* lpcEntries) {
  if (!entries || !lpcb || !lpcEntries) return RAS_ERROR_INVALID_PARAMETER;
  // Only the first record's size is checked, and only when the caller's vector is not empty; an
  // empty vector skips the check.
  if (!entries->empty() && (*entries)[0].dwSize != RASENTRYNAMEA::kSize) return ERROR_INVALID_SIZE;
  std::vector<RASENTRYNAMEA> found;
  const DWORD rc = rasBackend().enumEntries(phonebook, &found);
  // On a backend failure the count is zeroed and *lpcb is left as the caller gave it.
  if (rc != 0) {
    *lpcEntries = 0;
    return rc;
  }
  *lpcEntries = static_cast<DWORD>(found.size());
  // The count is set before the size test, so a caller told ERROR_BUFFER_TOO_SMALL still learns
  // both the entry count and the bytes needed, and its vector is left unchanged.
  if (!fits(lpcb, RASENTRYNAMEA::kSize, found.size())) return ERROR_BUFFER_TOO_SMALL;
  *entries = std::move(found);
  return 0;
}

DWORD RasGetEntryPropertiesA(std::string_view phonebook, std::string_view entryName, RASENTRYA* entry) {
  if (!entry) return RAS_ERROR_INVALID_PARAMETER;
  if (entry->dwSize != RASENTRYA::kSize) return ERROR_INVALID_SIZE;
  // The backend fills a fresh record so the caller's record changes only on success.
  RASENTRYA out;
  const DWORD rc = rasBackend().getEntryProperties(phonebook, entryName, &out);
  if (rc == 0) *entry = std::move(out);
  return rc;
}

DWORD RasSetEntryPropertiesA(std::string_view phonebook, std::string_view entryName, const RASENTRYA& entry) {
  if (entry.dwSize != RASENTRYA::kSize) return ERROR_INVALID_SIZE;
  // The name is validated here for every backend, so no backend ever receives a name the phone
  // book would refuse.
  if (!RasIsValidEntryName(entryName)) return RAS_ERROR_INVALID_PARAMETER;
  return rasBackend().setEntryProperties(phonebook, entryName, entry);
}

DWORD RasGetEntryDialParamsA(std::string_view phonebook, RASDIALPARAMSA* params, bool* lpfPassword) {
  if (!params) return RAS_ERROR_INVALID_PARAMETER;
  if (params->dwSize != RASDIALPARAMSA::kSize) return ERROR_INVALID_SIZE;
  bool stored = false;
  const DWORD rc = rasBackend().getEntryDialParams(phonebook, params, &stored);
  // The password flag is optional and is false whenever the backend failed, whatever it set in
  // `stored`.
  if (lpfPassword) *lpfPassword = rc == 0 && stored;
  return rc;
}

DWORD RasGetEntryUserName(std::string_view phonebook, std::string_view entryName, std::string* userName) {
  if (!userName) return RAS_ERROR_INVALID_PARAMETER;
  std::string out;
  // Filled into a local string so *userName keeps its old value on failure.
  const DWORD rc = rasBackend().getEntryUserName(phonebook, entryName, &out);
  if (rc == 0) *userName = std::move(out);
  return rc;
}

std::uint64_t RasEntriesVersion() { return rasBackend().entriesVersion(); }

std::uint64_t newRasEntriesVersion() {
  // Pre-increment of a shared atomic: the first number is 1 and concurrent callers never receive
  // the same number.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Fetches the full dial parameters through the virtual getEntryDialParams; the password stays in
// the local params and is discarded when they go out of scope.
DWORD RasBackend::getEntryUserName(std::string_view phonebook, std::string_view entryName, std::string* userName) {
  RASDIALPARAMSA params;
  params.szEntryName = std::string(entryName);
  bool stored = false;
  const DWORD rc = getEntryDialParams(phonebook, &params, &stored);
  if (rc == 0) *userName = std::move(params.szUserName);
  return rc;
}

// Each call yields a new number, so callers can never conclude that nothing changed.
std::uint64_t RasBackend::entriesVersion() { return newRasEntriesVersion(); }

DWORD RasSetEntryDialParamsA(std::string_view phonebook, const RASDIALPARAMSA& params, bool fRemovePassword) {
  if (params.dwSize != RASDIALPARAMSA::kSize) return ERROR_INVALID_SIZE;
  // Only the structure size is checked here; the password and entry name go unexamined to the
  // backend.
  return rasBackend().setEntryDialParams(phonebook, params, fRemovePassword);
}

DWORD RasDeleteEntryA(std::string_view phonebook, std::string_view entryName) {
  return rasBackend().deleteEntry(phonebook, entryName);
}

DWORD RasCreatePhonebookEntryA(void* owner, std::string_view phonebook) {
  RasCreateEntryDialog dialog;
  {
    std::lock_guard lock(gDialogMutex);
    dialog = gCreateDialog;
  }
  // Calling the copy outside gDialogMutex lets a dialog stay open, or call
  // setPhonebookEntryDialogs itself, without blocking other threads or deadlocking.
  return dialog ? dialog(owner, phonebook) : RAS_ERROR_NOT_SUPPORTED;
}

DWORD RasEditPhonebookEntryA(void* owner, std::string_view phonebook, std::string_view entryName) {
  RasEditEntryDialog dialog;
  {
    std::lock_guard lock(gDialogMutex);
    dialog = gEditDialog;
  }
  return dialog ? dialog(owner, phonebook, entryName) : RAS_ERROR_NOT_SUPPORTED;
}

// Both hooks are replaced together under one lock, so a caller never sees a new create hook paired
// with an old edit hook.
void setPhonebookEntryDialogs(RasCreateEntryDialog create, RasEditEntryDialog edit) {
  std::lock_guard lock(gDialogMutex);
  gCreateDialog = std::move(create);
  gEditDialog = std::move(edit);
}

DWORD RasDialA(std::string_view phonebook, const RASDIALPARAMSA& params, RasDialFunc notifier, HRASCONN* lphRasConn) {
  if (!lphRasConn) return RAS_ERROR_INVALID_PARAMETER;
  *lphRasConn = 0;
  // The handle was already zeroed, so every early failure from here on leaves *lphRasConn at 0.
  if (params.dwSize != RASDIALPARAMSA::kSize) return ERROR_INVALID_SIZE;
  // With a notifier the backend call is the whole work and returns at once.
  if (notifier) return rasBackend().dial(phonebook, params, std::move(notifier), lphRasConn);

  // No notifier: wait for the end of the dial.
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    DWORD error = 0;
  };
  // Shared ownership lets the notifier keep the wait state alive if the backend calls it after
  // this function has returned.
  auto wait = std::make_shared<Wait>();
  const DWORD rc = rasBackend().dial(
      phonebook, params,
      [wait](unsigned, RASCONNSTATE state, DWORD error) {
        // Intermediate states with error 0 are ignored; only the final call (RASCS_Connected, or
        // any nonzero error) ends the wait.
        if (error == 0 && state != RASCS_Connected) return;
        std::lock_guard lock(wait->m);
        wait->done = true;
        wait->error = error;
        wait->cv.notify_all();
      },
      lphRasConn);
  // A dial that fails immediately returns its code without waiting, since no final notification is
  // expected.
  if (rc != 0) return rc;
  std::unique_lock lock(wait->m);
  // The predicate covers a notification that fired before the wait began, as well as spurious
  // wakeups.
  wait->cv.wait(lock, [&] { return wait->done; });
  return wait->error;
}

DWORD RasHangUpA(HRASCONN hrasconn) {
  // Handle 0 means "none" and is refused before the backend sees it.
  if (hrasconn == 0) return RAS_ERROR_INVALID_HANDLE;
  return rasBackend().hangUp(hrasconn);
}

DWORD RasEnumConnectionsA(std::vector<RASCONNA>* connections, DWORD* lpcb, DWORD* lpcConnections) {
  if (!connections || !lpcb || !lpcConnections) return RAS_ERROR_INVALID_PARAMETER;
  // Same protocol as RasEnumEntriesA, with records of RASCONNA::kSize bytes.
  if (!connections->empty() && (*connections)[0].dwSize != RASCONNA::kSize) return ERROR_INVALID_SIZE;
  std::vector<RASCONNA> found;
  const DWORD rc = rasBackend().enumConnections(&found);
  if (rc != 0) {
    *lpcConnections = 0;
    return rc;
  }
  *lpcConnections = static_cast<DWORD>(found.size());
  if (!fits(lpcb, RASCONNA::kSize, found.size())) return ERROR_BUFFER_TOO_SMALL;
  *connections = std::move(found);
  return 0;
}

DWORD RasGetConnectStatusA(HRASCONN hrasconn, RASCONNSTATUSA* status) {
  if (!status) return RAS_ERROR_INVALID_PARAMETER;
  if (status->dwSize != RASCONNSTATUSA::kSize) return ERROR_INVALID_SIZE;
  // Checks run in a fixed order (null pointer, then size, then handle), so a bad size is reported
  // even for handle 0.
  if (hrasconn == 0) return RAS_ERROR_INVALID_HANDLE;
  RASCONNSTATUSA out;
  const DWORD rc = rasBackend().getConnectStatus(hrasconn, &out);
  if (rc == 0) *status = std::move(out);
  return rc;
}

DWORD RasGetProjectionInfoA(HRASCONN hrasconn, DWORD projection, RASPPPIPA* info) {
  if (!info) return RAS_ERROR_INVALID_PARAMETER;
  if (info->dwSize != RASPPPIPA::kSize) return ERROR_INVALID_SIZE;
  if (hrasconn == 0) return RAS_ERROR_INVALID_HANDLE;
  // Any projection other than RASP_PppIp is refused here without asking the backend.
  if (projection != RASP_PppIp) return ERROR_PROTOCOL_NOT_CONFIGURED;
  RASPPPIPA out;
  const DWORD rc = rasBackend().getProjectionInfo(hrasconn, &out);
  if (rc == 0) *info = std::move(out);
  return rc;
}

DWORD RasGetConnectionStatistics(HRASCONN hrasconn, RAS_STATS* stats) {
  if (!stats) return RAS_ERROR_INVALID_PARAMETER;
  if (stats->dwSize != RAS_STATS::kSize) return ERROR_INVALID_SIZE;
  if (hrasconn == 0) return RAS_ERROR_INVALID_HANDLE;
  RAS_STATS out;
  const DWORD rc = rasBackend().getConnectionStatistics(hrasconn, &out);
  // Written only on success, leaving the caller's counters as they were on failure.
  if (rc == 0) *stats = out;
  return rc;
}

PFN_RasGetConnectionStatistics RasLookupConnectionStatistics() {
  // Returns this file's wrapper, so calls made through the pointer still go through the argument
  // checks; the backend decides whether it exists at all.
  return rasBackend().hasConnectionStatistics() ? &RasGetConnectionStatistics : nullptr;
}

std::string RasStateFolder() { return rasimpl::stateDir(); }

bool RasGetConnectionInfo(HRASCONN hrasconn, RasConnectionInfo* info) {
  // False for a null output or handle 0 without asking the backend.
  if (!info || hrasconn == 0) return false;
  return rasBackend().getConnectionInfo(hrasconn, info);
}

DWORD RasGetErrorStringA(DWORD error, std::string* text) {
  if (!text) return RAS_ERROR_INVALID_PARAMETER;
  // Code page 936 selects the Chinese column; every other code page gets English.
  const bool chinese = GetACP() == 936;
  // Linear scan of the table; code 0 also has a text.
  for (const auto& e : kErrorTexts) {
    if (e.code == error) {
      *text = chinese ? e.cn : e.en;
      return 0;
    }
  }
  // Every RAS code has a text, even one this table does not describe.
  if (error >= 600 && error < 1000) {
    *text =
        (chinese ? std::string("远程访问错误 ") : std::string("Remote access error ")) + std::to_string(error) + ".";
    return 0;
  }
  // Only codes outside 600–999 with no table row reach here: 650 got "Remote access error 650."
  // above, while 5000 yields an empty text and RAS_ERROR_INVALID_PARAMETER.
  text->clear();
  return RAS_ERROR_INVALID_PARAMETER;
}

}  // namespace tarrivo::platform
