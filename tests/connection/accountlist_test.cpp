// The connection list with its accounts: phone book, PPPoE client, and the
// LAN client only where neither gives a connection.
#include "connection/accountlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/testenv.h"
#include "platform/ras_fake.h"

namespace tarrivo::connection {
namespace {

using Names = std::vector<std::string>;

// BuildAccountList is passed only sources, yet the entries added here show up in its phone-book
// results.
class AccountListTest : public tarrivo::testing::TarrivoTest {
 protected:
  platform::FakeRas ras;
};

TEST_F(AccountListTest, PhoneBookThenPppoeAccountsAndTheLanClientAlone) {
  // The fields are present, then account names, then connection names. Each PPPoE account name
  // pairs by position with a connection name.
  const core::TPseudoAccounts enterNet{
      true, {"pppoe-user[@EnterNet]", "x[@EnterNet]"}, {"ADSL[@EnterNet]", "B[@EnterNet]"}};
  const core::TPseudoAccounts lan{true, {"winuser"}, {"winuser[@PC1]"}};
  struct Case {
    const char* what;
    bool phoneBook;
    bool pppoe;
    bool lanSource;
    Names connections;
    Names accounts;
    int count;
    bool lanAsked;
  };
  // Phone-book account names take the form user[phone number], for example alice[16300] from Home.
  // PPPoE entries follow the phone book. The LAN client is used only when both are empty, and with
  // no source at all the count is -1 rather than 0.
  const Case cases[] = {
      {"phone book only", true, false, true, {"Home", "Work"}, {"alice[16300]", "bob[200]"}, 2, false},
      {"phone book and PPPoE client",
       true,
       true,
       true,
       {"Home", "Work", "ADSL[@EnterNet]", "B[@EnterNet]"},
       {"alice[16300]", "bob[200]", "pppoe-user[@EnterNet]", "x[@EnterNet]"},
       4,
       false},
      {"PPPoE client only",
       false,
       true,
       true,
       {"ADSL[@EnterNet]", "B[@EnterNet]"},
       {"pppoe-user[@EnterNet]", "x[@EnterNet]"},
       2,
       false},
      {"neither: the LAN client", false, false, true, {"winuser[@PC1]"}, {"winuser"}, 1, true},
      {"nothing at all", false, false, false, {}, {}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared on each pass, so no case sees an earlier case's phone book.
    ras.clearEntries();
    if (c.phoneBook) {
      ras.addEntry({.name = "Home", .phoneNumber = "16300", .userName = "alice", .password = "secret"});
      ras.addEntry({.name = "Work", .phoneNumber = "200", .userName = "bob", .password = "pw"});
    }
    TAccountSources sources;
    if (c.pppoe) sources.enterNet = enterNet;
    bool lanAsked = false;
    // lanAsked records whether the callback was invoked at all, not just whether its result was
    // used.
    if (c.lanSource)
      sources.lanClient = [&] {
        lanAsked = true;
        return lan;
      };
    const TAccountListing list = BuildAccountList(sources);
    EXPECT_EQ(list.connectionNames, c.connections);
    EXPECT_EQ(list.accountNames, c.accounts);
    EXPECT_EQ(list.table.count, c.count);
    // Slot i holds the account at position i of accountNames.
    for (std::size_t i = 0; i < c.accounts.size(); ++i) EXPECT_EQ(list.table.slot[i].accountName, c.accounts[i]);
    EXPECT_EQ(lanAsked, c.lanAsked);
    EXPECT_EQ(list.localNet.present, c.lanAsked);
    EXPECT_EQ(list.enterNet.present, c.pppoe);
    if (c.pppoe) {
      // The PPPoE slots carry the user and the pseudo phone number.
      const std::size_t slot = c.phoneBook ? 2 : 0;
      EXPECT_EQ(list.table.slot[slot].userName, "pppoe-user");
      EXPECT_EQ(list.table.slot[slot].phoneNumber, "@EnterNet");
    }
    if (c.phoneBook) {
      EXPECT_EQ(list.table.slot[0].password, "secret");
    }
  }
}

// With 31 phone-book entries listed first, the last kept PPPoE account being p19 means only 20 of
// the 30 fit before the table is full.
TEST_F(AccountListTest, PppoeAccountsStopWhereTheTableIsFull) {
  for (int i = 0; i < 31; ++i)
    ras.addEntry({.name = "E" + std::to_string(i), .phoneNumber = std::to_string(i), .userName = "u", .password = ""});
  TAccountSources sources;
  sources.enterNet.present = true;
  for (int i = 0; i < 30; ++i) {
    sources.enterNet.accountNames.push_back("p" + std::to_string(i) + "[@EnterNet]");
    sources.enterNet.connectionNames.push_back("c" + std::to_string(i) + "[@EnterNet]");
  }
  const TAccountListing list = BuildAccountList(sources);
  EXPECT_EQ(list.table.count, core::kMaxAccounts);
  EXPECT_EQ(list.accountNames.size(), static_cast<std::size_t>(core::kMaxAccounts));
  // The connection names stop at the same point, so both name lists stay aligned with the table's
  // slots.
  EXPECT_EQ(list.connectionNames.back(), "c19[@EnterNet]");
  EXPECT_EQ(list.table.slot[core::kMaxAccounts - 1].accountName, "p19[@EnterNet]");
}

}  // namespace
}  // namespace tarrivo::connection
