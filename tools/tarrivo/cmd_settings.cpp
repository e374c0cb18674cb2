// tarrivo settings: every catalogued registry value with its default and what
// the store holds.
#include <iostream>
#include <string>
#include <vector>

#include "connection/accountlist.h"
#include "core/settings.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

int runSettings(const Args& args) {
  if (args.size() > 1) {
    std::cerr << "usage: tarrivo settings [KEY]\n";
    return 2;
  }
  const connection::TAccountListing accounts = connection::BuildMachineAccountList();
  const std::string under = args.empty() ? std::string() : args[0];
  const std::vector<core::settings::SettingRow> rows = core::settings::ListSettings(accounts.accountNames, under);
  if (rows.empty()) {
    std::cerr << "tarrivo: no catalogued value under " << under << "\n";
    return 1;
  }
  for (const core::settings::SettingRow& r : rows)
    std::cout << r.key << '\t' << r.name << '\t' << r.type << '\t' << r.def << '\t' << r.current << '\n';
  std::cout.flush();
  return std::cout ? 0 : 1;
}

const CommandRegistration registration{
    Command{"settings",
            "  settings [KEY]               every catalogued registry value, one line each:\n"
            "                               key, value name, type, default, stored value\n"
            "                               (\"-\" when absent, \"***\" for passwords); KEY (a\n"
            "                               full name or a path below the suite's root) keeps\n"
            "                               that key and its sub-keys\n",
            runSettings}};

}  // namespace
}  // namespace tarrivo::cli
