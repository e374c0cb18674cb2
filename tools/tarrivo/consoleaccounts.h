#pragma once
// The account list the console commands work with, built as the monitor
// builds it at start-up: the phone-book accounts, then the EnterNet profiles
// when EnterNet is installed.

#include <string>
#include <vector>

#include "core/account.h"

namespace tarrivo::cli {

struct ConsoleAccounts {
  core::TAccountList table;
  std::vector<std::string> names;        // account names, index = table slot
  std::vector<std::string> connections;  // connection names, same order
};

ConsoleAccounts LoadConsoleAccounts();

}  // namespace tarrivo::cli
