// tarrivo reg: import, export and read the registry store.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "core/settings/settings.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::platform;

// Reads the whole file as bytes; returns false when the file cannot be opened or the stream
// reports a hard read error.
bool readFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  *bytes = ss.str();
  return true;
}

int regImport(const Invocation& inv) {
  const std::string file = CommandLinePath(inv.operands[0]);
  std::string bytes;
  if (!readFile(file, &bytes)) {
    std::cerr << "tarrivo: cannot read " << file << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  // FF FE and FE FF are the UTF-16 byte-order marks; such a file is refused before any conversion
  // or import.
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    std::cerr << file << ": line 1: UTF-16 text is not understood; save the file as REGEDIT4 (Win9x/NT4 format)\n";
    return 1;
  }
  // Files exported on Windows are in the ANSI code page; ours are UTF-8.
  const std::string text = textFromFile(bytes);
  std::string error;
  // On failure, error holds the message, which is printed after the file name.
  if (!RegImportText(text, &error)) {
    std::cerr << file << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int regExport(const Invocation& inv) {
  std::string text, error;
  // Without an operand the key is empty, which the registration describes as exporting everything.
  const std::string key = inv.operands.empty() ? std::string() : inv.operands[0];
  // Passwords are stored in a reversible form: shown only when asked.
  const auto masked = inv.has("--with-secrets") ? std::function<bool(std::string_view, std::string_view)>()
                                                : core::settings::IsSecretValue;
  // An empty function masks nothing, so with --with-secrets values are written in their stored
  // form; otherwise IsSecretValue picks the values to mask.
  if (!RegExportText(key, &text, &error, masked)) {
    std::cerr << "tarrivo: " << error << "\n";
    return 1;
  }
  std::cout << text;
  std::cout.flush();
  // The stream state after the flush decides the exit code, so a failed write to the output
  // returns 1.
  return std::cout ? 0 : 1;
}

std::string typeName(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      // Unknown types are written as hex(N) with N in lowercase hex, e.g. type 8 gives "hex(8)".
      return "hex(" + [&] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%x", type);
        return std::string(buf);
      }() + ")";
  }
}

std::string hexBytes(const std::vector<std::uint8_t>& data) {
  std::string out;
  // Four bytes fit " ff" and its terminating zero; the first byte has no leading space, so {0xff,
  // 0x0a} gives "ff 0a".
  char buf[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", data[i]);
    out += buf;
  }
  return out;
}

// "REG_SZ\thello", "REG_DWORD\t10 (0x0000000a)", "REG_BINARY\tff ff ff ff".
std::string formatValue(DWORD type, const std::vector<std::uint8_t>& data) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // A REG_SZ is shown as text only when it has no zero byte and is valid UTF-8, so a string stored
  // with its terminator is shown in hex.
  if (type == REG_SZ && bytes.find('\0') == std::string_view::npos && isValidUtf8(bytes)) {
    return "REG_SZ\t" + std::string(bytes);
  }
  if (type == REG_DWORD && data.size() == 4) {
    // The four bytes are read little-endian, so 0a 00 00 00 gives "10 (0x0000000a)".
    const std::uint32_t v = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                            std::uint32_t(data[3]) << 24;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%u (0x%08x)", v, v);
    return "REG_DWORD\t" + std::string(buf);
  }
  // Every other type, and REG_DWORD data that is not exactly four bytes long, falls back to the
  // type name and hex bytes.
  return typeName(type) + "\t" + hexBytes(data);
}

int regGet(const Invocation& inv) {
  const std::vector<std::string>& args = inv.operands;
  HKEY hive = nullptr;
  std::string sub;
  // RegParseKeyName splits the full name into a hive and a sub-key path; when it fails, the hive
  // is reported as unknown.
  if (!RegParseKeyName(args[0], &hive, &sub)) {
    std::cerr << "tarrivo: unknown hive in '" << args[0]
              << "' (use HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS or HKEY_DYN_DATA)\n";
    return 1;
  }
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(hive, sub, &key);
  if (rc != ERROR_SUCCESS) {
    const std::string why = RegStoreError();  // empty unless the store itself failed
    if (!why.empty())
      std::cerr << "tarrivo: " << why << "\n";
    else if (rc == ERROR_FILE_NOT_FOUND)
      std::cerr << "tarrivo: key not found: " << args[0] << "\n";
    else
      std::cerr << "tarrivo: " << RegErrorText(rc) << "\n";
    return 1;
  }
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
  rc = RegQueryValueExA(key, args[1], &type, &data);
  // The key is closed before the result is checked, so it is released on both paths.
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    // An empty value name means the default value, which the message prints as "(default)".
    if (rc == ERROR_FILE_NOT_FOUND)
      std::cerr << "tarrivo: value not found: " << (args[1].empty() ? "(default)" : args[1]) << " in " << args[0]
                << "\n";
    else
      std::cerr << "tarrivo: " << RegErrorText(rc) << "\n";
    return 1;
  }
  std::cout << formatValue(type, data) << "\n";
  return 0;
}

const CommandRegistration importRegistration{Command{
    "reg import", "FILE.reg", "apply a REGEDIT4 file to the registry (all or nothing)", "", {}, 1, 1, regImport}};
const CommandRegistration exportRegistration{
    Command{"reg export",
            "[KEY]",
            "write KEY and below (default: everything) as REGEDIT4; passwords are written as \"***\"",
            "",
            {{"--with-secrets", "",
              "write passwords in their stored form (which can be turned back into the "
              "password: keep the output private)"}},
            0,
            1,
            regExport}};
const CommandRegistration getRegistration{
    Command{"reg get",
            "KEY VALUE",
            "print a value and its type (\"\" for the default value); KEY is a full name, e.g. "
            "HKLM\\Software\\Velquor\\Tarrivo",
            "",
            {},
            2,
            2,
            regGet}};

}  // namespace
}  // namespace tarrivo::cli
