#pragma once
// Where the dial command keeps passwords: "setting\dial.ini" (section
// "Account", one key per user name) and the MultiUser sub-key of an account
// (one value per further user of the same phone-book entry).
//
// Both hold the password in its complemented form (every byte XOR FF). The
// complemented bytes of a password are not valid UTF-8, and the INI reader
// decodes such a file in the ANSI code page and trims its values, which can
// change or lose bytes. So dial.ini stores "hex:" followed by the complemented
// bytes in hexadecimal; a value in the plain complemented form (as older
// versions wrote it) is still read, and is rewritten as hex with the next
// write. dial.ini is always written readable by its owner only (0600).

#include <string>
#include <string_view>
#include <vector>

namespace tarrivo::monitor {

// "setting\dial.ini" below the program directory.
std::string DialIniPath();

// The password stored for `user` in dial.ini ("" when there is none).
std::string ReadDialPassword(std::string_view user);
// Stores `password` for `user`. False when nothing could be written (an
// empty user name, one an INI key cannot hold, or a file error).
bool WriteDialPassword(std::string_view user, std::string_view password);

// The stored form of a password: "hex:" + the complemented bytes in hex.
std::string EncodeStoredPassword(std::string_view password);
// A stored form back to the password: the hex form, or the plain
// complemented bytes. A result that is not UTF-8 is taken in the ANSI code
// page (passwords written by the programs of the Windows era).
std::string DecodeStoredPassword(std::string_view stored);

// The value names of the MultiUser sub-key of `accountKey` (the key is
// created when missing), in their stored order.
std::vector<std::string> MultiUserNames(const std::string& accountKey);
// The password of `user` under MultiUser ("" when absent).
std::string MultiUserPassword(const std::string& accountKey, const std::string& user);

}  // namespace tarrivo::monitor
