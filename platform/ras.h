#pragma once
// Dial-up networking (Remote Access Service) stand-in.
//
// The calls keep their Win32 names and the meaning of their arguments and
// results; the structures carry std::string instead of fixed char arrays.
// Each structure still has its size field set to the size of the Windows 95 /
// NT 4 generation; a call given another size answers ERROR_INVALID_SIZE.
//
// Phone book: an INI file, <program dir>/rasphone.pbk or TARRIVO_PHONEBOOK,
// one section per entry (PhoneNumber, UserName, Device, DeviceName,
// DeviceType and the device's own keys). Passwords live in a separate file
// readable by the owner only (the phone book path + ".pwd").
//
// Connections: every live connection is a helper process (the "linesim"
// program) with a state file in the runtime directory, so every program sees
// the same connections and a connection outlives the program that dialled
// it. Devices: "sim" (simulated modem and provider) and "pppd:<peer>" (runs
// "pppd call <peer> nodetach").
//
// Every call goes to the current backend: the process-based one above, or an
// injected test double (platform/ras_fake.h).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarrivo::platform {

using DWORD = std::uint32_t;

// A connection handle; 0 is "none". Handles are unique per runtime directory
// and are never reused, so a handle seen in one program names the same
// connection in every other.
using HRASCONN = std::uint64_t;

// --- Connection states (RASCONNSTATE values).
using RASCONNSTATE = DWORD;
inline constexpr RASCONNSTATE RASCS_OpenPort = 0;
inline constexpr RASCONNSTATE RASCS_PortOpened = 1;
inline constexpr RASCONNSTATE RASCS_ConnectDevice = 2;
inline constexpr RASCONNSTATE RASCS_DeviceConnected = 3;
inline constexpr RASCONNSTATE RASCS_AllDevicesConnected = 4;
inline constexpr RASCONNSTATE RASCS_Authenticate = 5;
inline constexpr RASCONNSTATE RASCS_AuthNotify = 6;
inline constexpr RASCONNSTATE RASCS_AuthRetry = 7;
inline constexpr RASCONNSTATE RASCS_AuthCallback = 8;
inline constexpr RASCONNSTATE RASCS_AuthChangePassword = 9;
inline constexpr RASCONNSTATE RASCS_AuthProject = 10;
inline constexpr RASCONNSTATE RASCS_AuthLinkSpeed = 11;
inline constexpr RASCONNSTATE RASCS_AuthAck = 12;
inline constexpr RASCONNSTATE RASCS_ReAuthenticate = 13;
inline constexpr RASCONNSTATE RASCS_Authenticated = 14;
inline constexpr RASCONNSTATE RASCS_PrepareForCallback = 15;
inline constexpr RASCONNSTATE RASCS_WaitForModemReset = 16;
inline constexpr RASCONNSTATE RASCS_WaitForCallback = 17;
inline constexpr RASCONNSTATE RASCS_Projected = 18;
inline constexpr RASCONNSTATE RASCS_StartAuthentication = 19;
inline constexpr RASCONNSTATE RASCS_CallbackComplete = 20;
inline constexpr RASCONNSTATE RASCS_LogonNetwork = 21;
inline constexpr RASCONNSTATE RASCS_SubEntryConnected = 22;
inline constexpr RASCONNSTATE RASCS_SubEntryDisconnected = 23;
inline constexpr RASCONNSTATE RASCS_Interactive = 4096;
inline constexpr RASCONNSTATE RASCS_RetryAuthentication = 4097;
inline constexpr RASCONNSTATE RASCS_CallbackSetByCaller = 4098;
inline constexpr RASCONNSTATE RASCS_PasswordExpired = 4099;
inline constexpr RASCONNSTATE RASCS_Connected = 8192;
inline constexpr RASCONNSTATE RASCS_Disconnected = 8193;

// The states a successful dial passes through, in order (what the simulated
// line reports; pppd lines report the same steps as pppd reaches them).
inline constexpr RASCONNSTATE kRasDialSequence[] = {
    RASCS_OpenPort,      RASCS_PortOpened, RASCS_ConnectDevice, RASCS_DeviceConnected, RASCS_AllDevicesConnected,
    RASCS_Authenticate,  RASCS_AuthNotify, RASCS_AuthProject,   RASCS_AuthLinkSpeed,   RASCS_AuthAck,
    RASCS_Authenticated, RASCS_Projected,  RASCS_Connected};

// --- Result codes (the Windows values).
inline constexpr DWORD RAS_SUCCESS = 0;
inline constexpr DWORD RAS_ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD RAS_ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD RAS_ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD RAS_ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD RAS_ERROR_CANCELLED = 1223;
inline constexpr DWORD PENDING = 600;
inline constexpr DWORD ERROR_BUFFER_TOO_SMALL = 603;
inline constexpr DWORD ERROR_DEVICE_DOES_NOT_EXIST = 608;
inline constexpr DWORD ERROR_DEVICETYPE_DOES_NOT_EXIST = 609;
inline constexpr DWORD ERROR_PORT_NOT_FOUND = 615;
inline constexpr DWORD ERROR_PORT_DISCONNECTED = 619;
inline constexpr DWORD ERROR_CANNOT_OPEN_PHONEBOOK = 621;
inline constexpr DWORD ERROR_CANNOT_LOAD_PHONEBOOK = 622;
inline constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
inline constexpr DWORD ERROR_CANNOT_WRITE_PHONEBOOK = 624;
inline constexpr DWORD ERROR_CORRUPT_PHONEBOOK = 625;
inline constexpr DWORD ERROR_DISCONNECTION = 628;
inline constexpr DWORD ERROR_REMOTE_DISCONNECTION = 629;
inline constexpr DWORD ERROR_HARDWARE_FAILURE = 630;
inline constexpr DWORD ERROR_USER_DISCONNECTION = 631;
inline constexpr DWORD ERROR_INVALID_SIZE = 632;
inline constexpr DWORD ERROR_PORT_NOT_AVAILABLE = 633;
inline constexpr DWORD ERROR_CANNOT_PROJECT_CLIENT = 634;
inline constexpr DWORD ERROR_UNKNOWN = 635;
inline constexpr DWORD ERROR_NO_CONNECTION = 668;
inline constexpr DWORD ERROR_LINE_BUSY = 676;
inline constexpr DWORD ERROR_VOICE_ANSWER = 677;
inline constexpr DWORD ERROR_NO_ANSWER = 678;
inline constexpr DWORD ERROR_NO_CARRIER = 679;
inline constexpr DWORD ERROR_NO_DIALTONE = 680;
inline constexpr DWORD ERROR_AUTHENTICATION_FAILURE = 691;
inline constexpr DWORD ERROR_PORT_OR_DEVICE = 692;  // hardware failure in port or attached device
inline constexpr DWORD ERROR_PPP_TIMEOUT = 718;
inline constexpr DWORD ERROR_PROJECTION_NOT_COMPLETE = 730;
inline constexpr DWORD ERROR_PPP_LCP_TERMINATED = 734;  // the PPP link could not be set up or ended
inline constexpr DWORD ERROR_PROTOCOL_NOT_CONFIGURED = 731;
// Not a Windows code: pppd may not be run for the line by this user, or
// cannot open the modem device for want of the right (the dip group, a peer
// file written by root).
inline constexpr DWORD ERROR_PPPD_NOT_PERMITTED = 990;

// --- Limits (characters, as the fixed arrays of the Windows structures).
inline constexpr std::size_t RAS_MaxEntryName = 256;
inline constexpr std::size_t RAS_MaxDeviceType = 16;
inline constexpr std::size_t RAS_MaxDeviceName = 128;
inline constexpr std::size_t RAS_MaxPhoneNumber = 128;
inline constexpr std::size_t RAS_MaxAreaCode = 10;
inline constexpr std::size_t RAS_MaxIpAddress = 15;
inline constexpr std::size_t UNLEN = 256;
inline constexpr std::size_t PWLEN = 256;
inline constexpr std::size_t DNLEN = 15;

// Message number of the dial notifications (WM_RASDIALEVENT).
inline constexpr unsigned WM_RASDIALEVENT = 0xCCCD;
// Projection protocol of RasGetProjectionInfoA.
inline constexpr DWORD RASP_PppIp = 0x8021;

// --- Structures. Sizes are those of the Windows 95 / NT 4 generation.
struct RASENTRYNAMEA {
  static constexpr DWORD kSize = 264;
  DWORD dwSize = kSize;
  std::string szEntryName;
};

struct RASCONNA {
  static constexpr DWORD kSize = 412;
  DWORD dwSize = kSize;
  HRASCONN hrasconn = 0;
  std::string szEntryName;
  std::string szDeviceType;
  std::string szDeviceName;
};

struct RASCONNSTATUSA {
  static constexpr DWORD kSize = 160;
  DWORD dwSize = kSize;
  RASCONNSTATE rasconnstate = 0;
  DWORD dwError = 0;
  std::string szDeviceType;
  std::string szDeviceName;
};

struct RASDIALPARAMSA {
  static constexpr DWORD kSize = 1052;
  DWORD dwSize = kSize;
  std::string szEntryName;
  std::string szPhoneNumber;  // empty: the entry's own number
  std::string szCallbackNumber;
  std::string szUserName;
  std::string szPassword;
  std::string szDomain;
};

struct RASENTRYA {
  static constexpr DWORD kSize = 1768;
  DWORD dwSize = kSize;
  DWORD dwCountryCode = 0;
  std::string szAreaCode;
  std::string szLocalPhoneNumber;
  std::string szDeviceType;  // "modem", "PPPoE", ...
  std::string szDeviceName;
  // Which line carries the entry: "sim" or "pppd:<peer>".
  std::string device;
  // The device's own keys in file order (SimFail, SimPace, ...).
  std::vector<std::pair<std::string, std::string>> deviceSettings;
};

struct RASPPPIPA {
  static constexpr DWORD kSize = 40;
  DWORD dwSize = kSize;
  DWORD dwError = 0;
  std::string szIpAddress;        // client
  std::string szServerIpAddress;  // server
};

struct RAS_STATS {
  static constexpr DWORD kSize = 60;
  DWORD dwSize = kSize;
  DWORD dwBytesXmited = 0;
  DWORD dwBytesRcved = 0;
  DWORD dwFramesXmited = 0;
  DWORD dwFramesRcved = 0;
  DWORD dwCrcErr = 0;
  DWORD dwTimeoutErr = 0;
  DWORD dwAlignmentErr = 0;
  DWORD dwHardwareOverrunErr = 0;
  DWORD dwFramingErr = 0;
  DWORD dwBufferOverrunErr = 0;
  DWORD dwCompressionRatioIn = 0;
  DWORD dwCompressionRatioOut = 0;
  DWORD dwBps = 0;
  DWORD dwConnectDuration = 0;  // milliseconds
};

// Dial notifier (notifier type 0): message WM_RASDIALEVENT, the state reached
// and an error code (0 while the dial goes well). Called on a background
// thread, in order, once per state; the last call is either state
// RASCS_Connected with error 0, or the state at which the dial failed with
// its error. The notifier must not wait for the caller's GUI thread; it
// should post what it learns there. No call starts after RasHangUpA of the
// handle has returned.
using RasDialFunc = std::function<void(unsigned unMsg, RASCONNSTATE state, DWORD dwError)>;

// --- Phone book. `phonebook` empty means the default phone book.
// *lpcb: in, the byte size of the caller's buffer (records of kSize bytes);
// out, the bytes needed. When the entries do not fit: ERROR_BUFFER_TOO_SMALL
// and nothing is written to `entries`. *lpcEntries: the number of entries.
DWORD RasEnumEntriesA(std::string_view phonebook, std::vector<RASENTRYNAMEA>* entries, DWORD* lpcb, DWORD* lpcEntries);
DWORD RasGetEntryPropertiesA(std::string_view phonebook, std::string_view entryName, RASENTRYA* entry);
// Creates or replaces the entry's properties (the user name and password
// are kept).
DWORD RasSetEntryPropertiesA(std::string_view phonebook, std::string_view entryName, const RASENTRYA& entry);
// params->szEntryName names the entry; fills user name, password (only when
// one is stored) and domain. *lpfPassword: whether a password is stored.
DWORD RasGetEntryDialParamsA(std::string_view phonebook, RASDIALPARAMSA* params, bool* lpfPassword);
// The user name of the entry, as RasGetEntryDialParamsA gives it, without
// reading or handing out its password.
DWORD RasGetEntryUserName(std::string_view phonebook, std::string_view entryName, std::string* userName);
// Where the entries of the default phone book stand (their names,
// properties and user names, including a provider's): two equal numbers
// mean that nothing they answer changed in between, so what a caller took
// from them still holds. Where that cannot be told, each call gives a new
// number.
std::uint64_t RasEntriesVersion();
// Stores user name and password of params.szEntryName; fRemovePassword
// removes the stored password instead of writing it.
DWORD RasSetEntryDialParamsA(std::string_view phonebook, const RASDIALPARAMSA& params, bool fRemovePassword);
DWORD RasDeleteEntryA(std::string_view phonebook, std::string_view entryName);
// An entry name that the phone book accepts (not empty, at most
// RAS_MaxEntryName characters, no brackets or control characters).
bool RasIsValidEntryName(std::string_view entryName);

// Dialogs for a new or an edited entry. A GUI program installs its own
// dialog through setPhonebookEntryDialogs; without one the calls answer
// RAS_ERROR_NOT_SUPPORTED. `owner` is the caller's window, may be null.
DWORD RasCreatePhonebookEntryA(void* owner, std::string_view phonebook);
DWORD RasEditPhonebookEntryA(void* owner, std::string_view phonebook, std::string_view entryName);
using RasCreateEntryDialog = std::function<DWORD(void* owner, std::string_view phonebook)>;
using RasEditEntryDialog = std::function<DWORD(void* owner, std::string_view phonebook, std::string_view entryName)>;
// Empty functions remove the hooks.
void setPhonebookEntryDialogs(RasCreateEntryDialog create, RasEditEntryDialog edit);

// --- Connections.
// Asynchronous with a notifier: returns at once with the handle in *lphRasConn
// (0 when the call fails at once, with the error as result). Without a
// notifier the call waits until the connection is up or the dial failed and
// returns 0 or the dial's error.
DWORD RasDialA(std::string_view phonebook, const RASDIALPARAMSA& params, RasDialFunc notifier, HRASCONN* lphRasConn);
// Ends the connection (also one still dialling): its helper is stopped and
// the connection disappears from every program's list. A handle whose
// connection is already gone answers 0 when this process knew it.
DWORD RasHangUpA(HRASCONN hrasconn);
// Live connections (dialling or connected), oldest first. *lpcb and
// *lpcConnections as for RasEnumEntriesA.
DWORD RasEnumConnectionsA(std::vector<RASCONNA>* connections, DWORD* lpcb, DWORD* lpcConnections);
// ERROR_INVALID_HANDLE when the connection no longer exists.
DWORD RasGetConnectStatusA(HRASCONN hrasconn, RASCONNSTATUSA* status);
// Only RASP_PppIp; ERROR_PROJECTION_NOT_COMPLETE before the addresses are known.
DWORD RasGetProjectionInfoA(HRASCONN hrasconn, DWORD projection, RASPPPIPA* info);
// Counters of a connection (32-bit, wrap as the Windows counters do).
DWORD RasGetConnectionStatistics(HRASCONN hrasconn, RAS_STATS* stats);
// Text of a RAS or system error code, in Chinese when the ANSI code page is
// 936, else in English. Returns RAS_ERROR_INVALID_PARAMETER (and an empty
// text) only for a code outside the RAS range that has no text.
DWORD RasGetErrorStringA(DWORD error, std::string* text);

// RasGetConnectionStatistics exists from Windows 2000 on: callers look it up
// at each call, as they would with LoadLibrary/GetProcAddress. Null on
// systems before Windows 2000 (GetVersionExA, TARRIVO_WINVER).
using PFN_RasGetConnectionStatistics = DWORD (*)(HRASCONN, RAS_STATS*);
PFN_RasGetConnectionStatistics RasLookupConnectionStatistics();

// --- Stand-in specifics.
// The default phone book: TARRIVO_PHONEBOOK, else <program dir>/rasphone.pbk.
std::string defaultPhonebookPath();
// The file that holds the passwords of a phone book (owner-only).
std::string phonebookPasswordPath(std::string_view phonebookPath);

// The folder of the live connections' state files (made when missing):
// a connection of the system backend appears, changes state or ends by a
// change of a file in it. Empty without a runtime directory.
std::string RasStateFolder();

// Extra facts about a live connection that the RAS structures do not carry
// (what "tarrivo ras status" shows).
struct RasConnectionInfo {
  HRASCONN handle = 0;
  std::string entryName;
  std::string device;  // "sim", "pppd:<peer>"
  std::string deviceType;
  std::string deviceName;
  RASCONNSTATE state = 0;
  DWORD error = 0;
  std::string clientIP;
  std::string serverIP;
  std::string interfaceName;    // "ppp0" for pppd lines
  std::int64_t pid = 0;         // the helper process
  double connectedSeconds = 0;  // 0 before the connection is up
  RAS_STATS stats;
};
// False when the connection does not exist.
bool RasGetConnectionInfo(HRASCONN hrasconn, RasConnectionInfo* info);

// --- Backends. Every call above is forwarded to the current backend.
class RasBackend {
 public:
  virtual ~RasBackend() = default;
  virtual DWORD enumEntries(std::string_view phonebook, std::vector<RASENTRYNAMEA>* entries) = 0;
  virtual DWORD getEntryProperties(std::string_view phonebook, std::string_view entryName, RASENTRYA* entry) = 0;
  virtual DWORD setEntryProperties(std::string_view phonebook, std::string_view entryName, const RASENTRYA& entry) = 0;
  virtual DWORD getEntryDialParams(std::string_view phonebook, RASDIALPARAMSA* params, bool* passwordStored) = 0;
  virtual DWORD setEntryDialParams(std::string_view phonebook, const RASDIALPARAMSA& params, bool removePassword) = 0;
  virtual DWORD deleteEntry(std::string_view phonebook, std::string_view entryName) = 0;
  virtual DWORD dial(std::string_view phonebook, const RASDIALPARAMSA& params, RasDialFunc notifier,
                     HRASCONN* handle) = 0;
  virtual DWORD hangUp(HRASCONN handle) = 0;
  virtual DWORD enumConnections(std::vector<RASCONNA>* connections) = 0;
  virtual DWORD getConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) = 0;
  virtual DWORD getProjectionInfo(HRASCONN handle, RASPPPIPA* info) = 0;
  virtual DWORD getConnectionStatistics(HRASCONN handle, RAS_STATS* stats) = 0;
  // Whether RasGetConnectionStatistics can be looked up on this system.
  virtual bool hasConnectionStatistics() = 0;
  virtual bool getConnectionInfo(HRASCONN handle, RasConnectionInfo* info) = 0;
  // By default the user name of getEntryDialParams (its password dropped).
  virtual DWORD getEntryUserName(std::string_view phonebook, std::string_view entryName, std::string* userName);
  // See RasEntriesVersion; by default a new number at each call.
  virtual std::uint64_t entriesVersion();
};
// A number no earlier call gave, for entriesVersion().
std::uint64_t newRasEntriesVersion();

// The process-based backend (phone book file, linesim/pppd helpers).
RasBackend& systemRasBackend();

// A second source of entries and connections beside the phone book: the
// connection profiles of the system's network manager (a program installs
// it at start, see netman/). Its entries follow those of the default phone
// book and never share a name with one; its connection handles have
// kRasProviderHandleBit set. Passwords saved for its entries are kept in
// the phone book's own password file. Used only with the system backend.
inline constexpr HRASCONN kRasProviderHandleBit = HRASCONN{1} << 62;
class RasProvider : public RasBackend {
 public:
  // Whether the provider could reach its service; `note` gets a sentence
  // for the user when it could not.
  virtual bool reachable(std::string* note) = 0;
  // Entries of the provider whose names collide with `taken` (the phone
  // book's names) are renamed; the same `taken` gives the same names.
  virtual void setTakenNames(std::vector<std::string> taken) = 0;
  // Has `listener` called (on any thread, with nothing of the provider's
  // locked) after a connection of the provider appeared, changed state or
  // ended, or the service came or went; an empty function removes it.
  // False when the provider cannot tell: then its connections can only be
  // asked for.
  virtual bool setChangeListener(std::function<void()> listener) = 0;
};
// Not owned; nullptr removes it.
void setRasProvider(RasProvider* provider);
RasProvider* rasProvider();
// The current backend; setRasBackend(nullptr) restores the system one.
// Not owned.
RasBackend& rasBackend();
void setRasBackend(RasBackend* backend);
// Whether the calls go to the system backend (no backend was set): its
// connections change only through files of RasStateFolder() and through
// the provider.
bool RasSystemBackendInUse();

}  // namespace tarrivo::platform
