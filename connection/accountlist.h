#pragma once
// The list of connections a program offers and meters, with their accounts:
// the phone-book entries, then the accounts of the outside PPPoE client when
// it is installed; on a machine with neither, the LAN-client pseudo-account.
// The monitor builds its connection box from it; the console companion and
// the coming programs list accounts with it.

#include <functional>
#include <string>
#include <vector>

#include "core/accounts/account.h"

namespace tarrivo::connection {

struct TAccountListing {
  core::TAccountList table;                  // slot i belongs to accountNames[i]
  std::vector<std::string> accountNames;     // account names, in list order
  std::vector<std::string> connectionNames;  // connection names, same order
  core::TPseudoAccounts enterNet;            // present when its accounts are listed
  core::TPseudoAccounts localNet;            // present when this machine is a LAN client
};

// What the list is built from besides the phone book.
struct TAccountSources {
  // The PPPoE client's accounts; present = false when it is not installed.
  core::TPseudoAccounts enterNet;
  // The LAN-client identity, asked only when neither the phone book nor the
  // PPPoE client gives a connection. May be empty (no LAN client then).
  std::function<core::TPseudoAccounts()> lanClient;
};

TAccountListing BuildAccountList(const TAccountSources& sources);

// The sources of this machine: the installed PPPoE client (TEnterNet) and
// this machine's LAN-client identity (TLocalNet).
TAccountSources MachineAccountSources();
// BuildAccountList of this machine's sources.
TAccountListing BuildMachineAccountList();

}  // namespace tarrivo::connection
