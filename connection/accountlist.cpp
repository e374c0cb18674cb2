/*
 * Builds the connection and account list from the phone-book entries, then appends the PPPoE
 * client's profiles when it is present. A LAN-client pseudo-account is used only when neither
 * gives anything. The table's slots, accountNames and connectionNames stay index-aligned, and
 * table.count is set from the name list after each source.
 */
#include "connection/accountlist.h"

#include <algorithm>
#include <cstddef>

#include "connection/enternet.h"
#include "connection/localnet.h"

namespace tarrivo::connection {

TAccountListing BuildAccountList(const TAccountSources& sources) {
  TAccountListing list;
  core::EnumDialAccounts(list.table, list.accountNames, list.connectionNames, /*showMessage=*/false,
                         /*requireEntries=*/false, "", "");
  const bool noEntries = list.table.count <= 0;
  // The LAN identity is asked for only when there are no phone-book entries, no PPPoE client and a
  // callback is set.
  if (noEntries && !sources.enterNet.present && sources.lanClient) {
    // Neither a phone book nor the PPPoE client: this machine is a LAN client.
    list.localNet = sources.lanClient();
    if (list.localNet.present) {
      const core::TPseudoAccounts& lan = list.localNet;
      // At most kMaxAccounts rows; a connection without a matching account name gets an empty one.
      for (std::size_t i = 0; i < lan.connectionNames.size() && i < core::kMaxAccounts; ++i) {
        const std::string account = i < lan.accountNames.size() ? lan.accountNames[i] : std::string();
        list.connectionNames.push_back(lan.connectionNames[i]);
        list.accountNames.push_back(account);
        list.table.slot[i].accountName = account;
      }
      list.table.count = static_cast<std::int32_t>(list.accountNames.size());
    }
  }
  if (sources.enterNet.present) {
    list.enterNet = sources.enterNet;
    const core::TPseudoAccounts& net = list.enterNet;
    // The PPPoE slots follow the phone-book slots, and a negative count is treated as 0.
    auto slot = static_cast<std::size_t>(std::max(0, list.table.count));
    // Stops once the table is full, so the later profiles are dropped.
    for (std::size_t i = 0; i < net.connectionNames.size() && slot < core::kMaxAccounts; ++i, ++slot) {
      const core::TAccountCredentials creds =
          core::GetAccountCredentials(net.connectionNames[i], list.enterNet, list.localNet);
      const std::string account = core::MakeAccountName(creds.userName, creds.phoneNumber);
      list.connectionNames.push_back(net.connectionNames[i]);
      list.accountNames.push_back(account);
      list.table.slot[slot].accountName = account;
      list.table.slot[slot].userName = creds.userName;
      list.table.slot[slot].phoneNumber = creds.phoneNumber;
    }
    list.table.count = static_cast<std::int32_t>(list.accountNames.size());
  }
  return list;
}

TAccountSources MachineAccountSources() {
  TAccountSources sources;
  const TEnterNet enterNet;
  // The PPPoE client is probed at once, but the LAN lambda builds a TLocalNet only when
  // BuildAccountList calls it.
  if (enterNet.installed()) sources.enterNet = {true, enterNet.accountNames, enterNet.connectionNames};
  sources.lanClient = [] {
    const TLocalNet local;
    return core::TPseudoAccounts{true, local.accountNames, local.connectionNames};
  };
  return sources;
}

TAccountListing BuildMachineAccountList() { return BuildAccountList(MachineAccountSources()); }

}  // namespace tarrivo::connection
