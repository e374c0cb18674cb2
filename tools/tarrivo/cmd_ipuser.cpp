// tarrivo ipuser: the IP address list of the configuration program, imported
// from and exported to ".dat" files of the same record format.
#include <iostream>
#include <string>

#include "core/formats/ipuserfile.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"

namespace tarrivo::cli {
namespace {

using namespace tarrivo::core;

int runList(const Invocation& inv) {
  // The list is loaded anew on each run, so the output is the list as saved at that moment.
  const std::vector<TIpRange> rows = LoadIpUserList();
  if (inv.has("--json")) {
    JsonWriter j;
    j.beginArray();
    for (const auto& r : rows)
      j.beginObject()
          .key("start")
          .string(r.start)
          .key("stop")
          .string(r.stop)
          .key("area")
          .string(r.area)
          .key("place")
          .string(r.place)
          .endObject();
    j.endArray();
    std::cout << j.text();
  } else {
    std::cout << "start\tstop\tarea\tplace\n";
    for (const auto& r : rows) std::cout << r.start << "\t" << r.stop << "\t" << r.area << "\t" << r.place << "\n";
  }
  std::cout.flush();
  // After the flush the stream state tells whether every line was written; a failed write exits
  // kExitFailed.
  return std::cout ? kExitOk : kExitFailed;
}

int runExport(const Invocation& inv) {
  // The registration allows exactly one operand, so operands[0] always exists; the path is taken
  // relative to the shell's folder.
  const std::string file = CommandLinePath(inv.operands[0]);
  if (!WriteIpListFile(file, LoadIpUserList())) {
    std::cerr << "tarrivo: cannot write " << file << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int runImport(const Invocation& inv) {
  const std::string path = CommandLinePath(inv.operands[0]);
  // A file that does not read cleanly changes nothing: the list is neither loaded nor saved.
  const TIpFile file = ReadIpListFile(path);
  if (!file.ok()) {
    std::cerr << "tarrivo: " << path << ": " << IpFileErrorText(file) << "; nothing imported\n";
    return kExitFailed;
  }
  std::vector<TIpRange> rows = LoadIpUserList();
  // Per the command's description, only ranges whose start address is new are added; added counts
  // them, and rows already holds them when saved.
  const std::size_t added = MergeIpRanges(rows, file.rows);
  if (!SaveIpUserList(rows)) {
    std::cerr << "tarrivo: cannot write the IP list\n";
    return kExitFailed;
  }
  // Both counts are printed after a successful save: "2 range(s) added, 14 in the list" means 12
  // ranges were listed before.
  std::cout << added << " range(s) added, " << rows.size() << " in the list\n";
  return kExitOk;
}

const CommandRegistration importRegistration{
    Command{"ipuser import",
            "FILE.dat",
            "add the ranges of FILE whose start address is new to setting/ipuser.dat",
            "",
            {},
            1,
            1,
            runImport}};
const CommandRegistration exportRegistration{
    Command{"ipuser export", "FILE.dat", "write the IP address list to FILE", "", {}, 1, 1, runExport}};
const CommandRegistration listRegistration{Command{
    "ipuser list", "", "print the IP address list: start, stop, area, place", "", {JsonOption()}, 0, 0, runList}};

}  // namespace
}  // namespace tarrivo::cli
