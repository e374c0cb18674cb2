// tarrivo ipuser: the IP address list of the configuration program, imported
// from and exported to ".dat" files of the same record format.
#include <iostream>
#include <string>

#include "core/ipuserfile.h"
#include "tools/tarrivo/commands.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

int runIpUser(const Args& args) {
  if (args.size() == 1 && args[0] == "list") {
    for (const auto& r : LoadIpUserList())
      std::cout << r.start << "\t" << r.stop << "\t" << r.area << "\t" << r.place << "\n";
    return 0;
  }
  if (args.size() != 2 || (args[0] != "import" && args[0] != "export")) {
    std::cerr << "usage: tarrivo ipuser import|export FILE.dat | tarrivo ipuser list\n";
    return 2;
  }
  if (args[0] == "export") {
    if (!WriteIpListFile(args[1], LoadIpUserList())) {
      std::cerr << "tarrivo: cannot write " << args[1] << "\n";
      return 1;
    }
    return 0;
  }
  const TIpFile file = ReadIpListFile(args[1]);
  if (!file.ok()) {
    std::cerr << "tarrivo: " << args[1] << ": " << IpFileErrorText(file) << "; nothing imported\n";
    return 1;
  }
  std::vector<TIpRange> rows = LoadIpUserList();
  const std::size_t added = MergeIpRanges(rows, file.rows);
  if (!SaveIpUserList(rows)) {
    std::cerr << "tarrivo: cannot write the IP list\n";
    return 1;
  }
  std::cout << added << " range(s) added, " << rows.size() << " in the list\n";
  return 0;
}

const CommandRegistration registration{
    Command{"ipuser",
            "  ipuser import FILE.dat       add the ranges of FILE whose start address is new to\n"
            "                               setting/ipuser.dat\n"
            "  ipuser export FILE.dat       write the IP address list to FILE\n"
            "  ipuser list                  print the IP address list\n",
            runIpUser}};

}  // namespace
}  // namespace tarrivo::cli
