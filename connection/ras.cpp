#include "connection/ras.h"

#include <vector>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace tarrivo::connection {

using namespace platform;

namespace {

// The fixed text fields of the Windows structures cut longer texts.
std::string field(std::string_view text, std::size_t maxChars) {
  return truncateToAnsiBytes(text, maxChars);  // unchanged when it fits
}

struct StateText {
  DWORD state;
  const char* en;
  const char* cn;
};

constexpr StateText kStateTexts[] = {
    {0, "Opening Port", "正在打开端口"},
    {1, "Port Opened", "端口已经打开"},
    {2, "Connecting Device", "正在连接设备"},
    {3, "Device Connected", "设备已经连接"},
    {4, "All Devices Connected", "全部设备都已连接"},
    {5, "Starting Authentication", "开始验证授权"},
    {6, "Authentication Notify", "通过授权"},
    {7, "Authentication Retry", "重新授权"},
    {8, "Callback Requested", "回叫要求"},
    {9, "Change Password Requested", "要求更换口令"},
    {10, "Projection Phase Started", "开始项目"},
    {11, "Link Speed Calculation", "正在计算连接速度"},
    {12, "Authentication Acknowledged", "授权确认"},
    {13, "Reauthentication Started", "Reauthentication Started"},
    {14, "Authenticated", "已经授权"},
    {15, "Preparation For Callback", "准备回叫"},
    {16, "Waiting For Modem Reset", "等待初始化Modem"},
    {17, "Waiting For Callback", "等待回叫"},
    {18, "Projected", "项目"},
    {19, "Start Authentication", "开始验证"},
    {20, "Callback Complete", "回叫完毕"},
    {21, "Logon Network", "登录网络"},
    {22, "", ""},
    {23, "", ""},
    {4096, "Interactive", "交互"},
    {4097, "Retry Authentication", "重新验证"},
    {4098, "Callback Set By Caller", "回叫设定"},
    {4099, "Password Expired", "请求口令"},
    {8192, "Connected", "连接已建立"},
    {8193, "Disconnected", "连接已取消"},
};

const StateText* findState(DWORD state) {
  for (const auto& s : kStateTexts)
    if (s.state == state) return &s;
  return nullptr;
}

}  // namespace

EntryDialParams GetEntryDialParams(std::string_view entryName) {
  EntryDialParams out;
  const std::string name = core::Trim(entryName);

  RASENTRYA entry;
  if (RasGetEntryPropertiesA("", name, &entry) == 0)  // a failure leaves the number empty
    out.phoneNumber = field(entry.szLocalPhoneNumber, RAS_MaxPhoneNumber);

  RASDIALPARAMSA params;
  params.szEntryName = name;
  bool passwordStored = false;
  if (RasGetEntryDialParamsA("", &params, &passwordStored) == 0) {
    out.userName = field(params.szUserName, UNLEN);
    if (passwordStored) out.password = field(params.szPassword, PWLEN);
  }
  return out;
}

HRASCONN GetActiveRasConnection() {
  std::vector<RASCONNA> conns(1);
  DWORD bytes = kConnectionBufferBytes, count = 0;
  if (RasEnumConnectionsA(&conns, &bytes, &count) != 0 || count == 0 || conns.empty()) return 0;
  return conns.front().hrasconn;
}

RasConnectState GetRasConnectState(HRASCONN handle) {
  RasConnectState out;
  RASCONNSTATUSA status;
  if (RasGetConnectStatusA(handle, &status) == 0) {
    out.state = status.rasconnstate;
    out.deviceName = field(status.szDeviceName, RAS_MaxDeviceName);
    out.deviceType = field(status.szDeviceType, RAS_MaxDeviceType);
  }
  out.connected = out.state != RASCS_Disconnected;
  return out;
}

void GetProjectedAddresses(std::string* clientIP, std::string* serverIP) {
  // A buffer of one record: with two connections the enumeration fails and
  // the addresses stay as they were.
  std::vector<RASCONNA> conns(1);
  DWORD bytes = RASCONNA::kSize, count = 0;
  if (RasEnumConnectionsA(&conns, &bytes, &count) != 0 || count == 0 || conns.empty()) return;
  GetProjectedAddressesOf(conns.front().hrasconn, clientIP, serverIP);
}

void GetProjectedAddressesOf(HRASCONN handle, std::string* clientIP, std::string* serverIP) {
  RASPPPIPA ip;
  if (RasGetProjectionInfoA(handle, RASP_PppIp, &ip) != 0) return;
  if (clientIP) *clientIP = field(ip.szIpAddress, RAS_MaxIpAddress);
  if (serverIP) *serverIP = field(ip.szServerIpAddress, RAS_MaxIpAddress);
}

std::string RasStateText(DWORD state) {
  if (const StateText* s = findState(state)) return s->en;
  return "Connection state #" + std::to_string(state);
}

std::string RasStateTextCn(DWORD state) {
  if (const StateText* s = findState(state)) return s->cn;
  return "连接状态 #" + std::to_string(state);
}

std::string RasStateTextLocal(DWORD state) { return GetACP() == 936 ? RasStateTextCn(state) : RasStateText(state); }

DWORD GetRasStatistics(HRASCONN handle, DWORD* connectDurationMs, DWORD* bytesReceived, DWORD* bytesSent) {
  // Looked up at each call: the function exists from Windows 2000 on.
  RAS_STATS stats;
  if (const PFN_RasGetConnectionStatistics fn = RasLookupConnectionStatistics()) fn(handle, &stats);  // result ignored
  if (connectDurationMs) *connectDurationMs = stats.dwConnectDuration;
  if (bytesReceived) *bytesReceived = stats.dwBytesRcved;
  if (bytesSent) *bytesSent = stats.dwBytesXmited;
  return stats.dwBps;
}

void StartNewConnectionWizard() {
  const core::RegKey key = core::settings::OpenKey(core::settings::inetwiz::key);
  if (!key.isOpen()) {
    RasCreatePhonebookEntryA(nullptr, "");
    return;
  }
  const std::string path = core::settings::Read(key, core::settings::inetwiz::exe);
  if (path.find("INETWIZ.EXE") != std::string::npos)
    WinExec(path, SW_SHOWNORMAL);
  else
    RasCreatePhonebookEntryA(nullptr, "");
}

}  // namespace tarrivo::connection
