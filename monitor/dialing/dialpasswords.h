#pragma once
// Where the dial command keeps passwords: "setting\dial.ini" (section
// "Account", one key per user name) and the MultiUser sub-key of an account
// (one value per further user of the same phone-book entry).
//
// Both hold the password in its stored form (core/accounts/storedpassword.h): dial.ini
// is written with the hex form only; a value in the plain complemented form
// (as older versions wrote it) is still read, and is rewritten as hex with the
// next write. dial.ini is owner-only (0600) from the creation of each
// rewrite on.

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

// The value names of the MultiUser sub-key of `accountKey` (the key is
// created when missing), in their stored order.
std::vector<std::string> MultiUserNames(const std::string& accountKey);
// The password of `user` under MultiUser ("" when absent).
std::string MultiUserPassword(const std::string& accountKey, const std::string& user);

}  // namespace tarrivo::monitor
