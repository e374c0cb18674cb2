// tarrivo settings: every catalogued registry value with its default and what
// the store holds.
#include <iostream>
#include <string>
#include <vector>

#include "connection/accountlist.h"
#include "core/settings/settings.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"

namespace tarrivo::cli {
namespace {

int runSettings(const Invocation& inv) {
  // The machine's account names are passed to ListSettings together with the key filter.
  const connection::TAccountListing accounts = connection::BuildMachineAccountList();
  // Without an operand the filter is empty, which keeps every catalogued value.
  const std::string under = inv.operands.empty() ? std::string() : inv.operands[0];
  const std::vector<core::settings::SettingRow> rows = core::settings::ListSettings(accounts.accountNames, under);
  // A filter that matches no row counts as a failure, not as an empty listing.
  if (rows.empty()) {
    std::cerr << "tarrivo: no catalogued value under " << under << "\n";
    return kExitFailed;
  }
  if (inv.has("--json")) {
    JsonWriter j;
    j.beginArray();
    for (const core::settings::SettingRow& r : rows) {
      j.beginObject().key("key").string(r.key).key("name").string(r.name).key("type").string(r.type);
      // In JSON, "stored" is null when the value is absent; the text form keeps the "-".
      j.key("default").string(r.def).key("stored");
      // "-": the value is absent.
      if (r.current == "-")
        j.null();
      else
        j.string(r.current);
      j.endObject();
    }
    j.endArray();
    std::cout << j.text();
  } else {
    std::cout << "key\tname\ttype\tdefault\tstored\n";
    for (const core::settings::SettingRow& r : rows)
      std::cout << r.key << '\t' << r.name << '\t' << r.type << '\t' << r.def << '\t' << r.current << '\n';
  }
  std::cout.flush();
  // The stream state after flushing decides the exit code, so a failed write to the output reports
  // failure.
  return std::cout ? kExitOk : kExitFailed;
}

const CommandRegistration registration{
    Command{"settings",
            "[KEY]",
            "every catalogued registry value, one line each: key, value name, type, default, stored value "
            "(\"-\" when absent, \"***\" for passwords)",
            "KEY (a full name or a path below the suite's root) keeps that key and its sub-keys.",
            {JsonOption()},
            0,
            1,
            runSettings}};

}  // namespace
}  // namespace tarrivo::cli
