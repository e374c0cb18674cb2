/*
 * Builds the console's account list. Phone-book accounts are enumerated first, without messages
 * and without requiring entries. When EnterNet is installed, its profiles are then appended after
 * them in the following slots, each with the EnterNet phone number, up to core::kMaxAccounts.
 */
#include "tools/tarrivo/consoleaccounts.h"

#include "connection/enternet.h"

namespace tarrivo::cli {

ConsoleAccounts LoadConsoleAccounts() {
  ConsoleAccounts a;
  core::EnumDialAccounts(a.table, a.names, a.connections, /*showMessage=*/false, /*requireEntries=*/false, "", "");
  const connection::TEnterNet enterNet;
  if (enterNet.installed()) {
    // A negative count is treated as zero.
    int count = a.table.count < 0 ? 0 : a.table.count;
    for (std::size_t i = 0; i < enterNet.accountNames.size() && count < core::kMaxAccounts; ++i, ++count) {
      a.table.accountNames[count] = enterNet.accountNames[i];
      a.table.phoneNumbers[count] = std::string(core::kEnterNetPhone);
      a.names.push_back(enterNet.accountNames[i]);
      // A profile without a matching connection name gets an empty one.
      a.connections.push_back(i < enterNet.connectionNames.size() ? enterNet.connectionNames[i] : std::string());
    }
    if (count > 0) a.table.count = count;
  }
  return a;
}

}  // namespace tarrivo::cli
