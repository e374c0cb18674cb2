// tarrivo settle: the monthly settlement as the monitor runs it at start-up
// (or, with --force, as the configuration program's manual settlement).
#include <iostream>
#include <string>

#include "connection/accountlist.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

// One line per settlement; false when it failed.
bool report(const std::string& what, const SettleOutcome& o) {
  // The label is printed before the result, so every settlement produces exactly one line on
  // standard output, failures included.
  std::cout << what << ": ";
  switch (o.result) {
    case SettleResult::kNotDue:
      std::cout << "not due\n";
      return true;
    case SettleResult::kSettled:
      std::cout << "settled " << o.moved << " record(s) into " << o.monthFile << " (up to " << DateToYMDText(o.cutDate)
                << ")\n";
      return true;
    case SettleResult::kDeclined:
      std::cout << "declined\n";
      return true;
    case SettleResult::kBusy:
      // A busy lock counts as a failure; the log file's path is printed so the reason can be
      // looked up.
      std::cout << "another program is settling, or the settlement lock cannot be taken (see "
                << platform::logFilePath() << "); try again later\n";
      return false;
    case SettleResult::kFailed:
    // Failed and interrupted settlements share one message, and both count as failures.
    case SettleResult::kInterrupted:
      std::cout << "failed: a record file could not be rewritten (nothing lost; retried next time)\n";
      return false;
  }
  // Reached only for a result that none of the cases names; it counts as a failure.
  return false;
}

int runSettle(const Invocation& inv) {
  const bool force = inv.has("--force");
  const std::string dir = FeeDirectory();
  // The record folder is created if it is missing, before any settlement runs in it.
  if (!platform::makeDirectories(dir)) {
    std::cerr << "tarrivo: cannot create " << dir << "\n";
    return 1;
  }
  const connection::TAccountListing accounts = connection::BuildMachineAccountList();
  bool ok = true;
  // Accounts are settled in the order of the machine's list. report comes before && ok, so a
  // failed account stops neither the later accounts nor the telephone calls from being settled and
  // reported.
  for (int i = 0; i < static_cast<int>(accounts.accountNames.size()); ++i)
    ok = report("account " + accounts.accountNames[i], SettleAccount(dir, accounts.accountNames, i, force)) && ok;
  // The monitor asks before it settles the telephone calls; here the answer is yes.
  ok = report("telephone calls", SettlePhoneCalls(dir, force, [] { return true; })) && ok;
  // Any failed settlement gives exit code 1, but only after every settlement has run.
  return ok ? 0 : 1;
}

const CommandRegistration registration{Command{"settle",
                                               "",
                                               "monthly settlement of every account, then of the telephone calls",
                                               "",
                                               {{"--force", "", "settle now, up to today"}},
                                               0,
                                               0,
                                               runSettle}};

}  // namespace
}  // namespace tarrivo::cli
