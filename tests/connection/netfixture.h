/*
 * Builds fake kernel interface files in the test's directory, and for the fixture's lifetime
 * points the lookup variables at them. The constructor sets the variables and the destructor
 * unsets them. set() replaces the interface list and writes the files at once. Only name, index,
 * byte counters, alias, address and type vary; every interface gets the same MTU, speed, flags,
 * state and hardware address.
 */
#pragma once
// Interface fixture files for the IP Helper stand-in: /proc/net/dev,
// /sys/class/net/<name>/... and the address list, under the test's program
// directory, selected through TARRIVO_PROCNET, TARRIVO_SYSNET, TARRIVO_IPADDRS.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/testenv.h"

namespace tarrivo::testing {

struct FixtureInterface {
  std::string name;
  int index = 0;
  std::uint64_t rxBytes = 0;
  std::uint64_t txBytes = 0;
  std::string alias{};    // becomes the description when set
  std::string address{};  // "a.b.c.d/prefix", empty for none
  int type = 1;           // ARPHRD
};

class NetFixture {
 public:
  explicit NetFixture(const TestEnv& env) : env_(env) {
    ::setenv("TARRIVO_PROCNET", env.path("net/proc").c_str(), 1);
    ::setenv("TARRIVO_SYSNET", env.path("net/sys").c_str(), 1);
    ::setenv("TARRIVO_IPADDRS", env.path("net/addrs").c_str(), 1);
  }
  ~NetFixture() {
    ::unsetenv("TARRIVO_PROCNET");
    ::unsetenv("TARRIVO_SYSNET");
    ::unsetenv("TARRIVO_IPADDRS");
  }

  void set(std::vector<FixtureInterface> interfaces) {
    interfaces_ = std::move(interfaces);
    write();
  }
  // Returns a reference into the list. Changing it alters nothing on disk until write() runs, and
  // a later set() leaves such references dangling.
  FixtureInterface& at(const std::string& name) {
    for (auto& i : interfaces_)
      if (i.name == name) return i;
    throw std::runtime_error("no fixture interface " + name);
  }
  // Rewrites the files after counters or addresses changed.
  void write() const {
    std::string dev =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n";
    std::string addrs;
    for (const auto& i : interfaces_) {
      // Sixteen counters per line, in the header's column order: received bytes, 10 packets, 1
      // error, 2 drops, three zeros, 3 multicast, then sent bytes, 20 packets, 4 errors, 5 drops
      // and four zeros.
      dev += "  " + i.name + ": " + std::to_string(i.rxBytes) + " 10 1 2 0 0 0 3 " + std::to_string(i.txBytes) +
             " 20 4 5 0 0 0 0\n";
      const std::string dir = "net/sys/" + i.name + "/";
      env_.writeFile(dir + "ifindex", std::to_string(i.index) + "\n");
      env_.writeFile(dir + "type", std::to_string(i.type) + "\n");
      env_.writeFile(dir + "mtu", "1500\n");
      env_.writeFile(dir + "speed", "100\n");
      env_.writeFile(dir + "flags", "0x1003\n");
      env_.writeFile(dir + "operstate", "up\n");
      env_.writeFile(dir + "address", "00:16:3e:01:02:03\n");
      // The alias file is written even when the alias is empty, holding only the newline.
      env_.writeFile(dir + "ifalias", i.alias + "\n");
      // Only interfaces with an address appear in the list, one "name a.b.c.d/prefix" line each.
      if (!i.address.empty()) addrs += i.name + " " + i.address + "\n";
    }
    // The dev file and address list are rewritten whole, so interfaces dropped from the list
    // vanish from them; their sysfs directories stay behind.
    env_.writeFile("net/proc/dev", dev);
    env_.writeFile("net/addrs", addrs);
  }

 private:
  // Held by reference, so the fixture must not outlive the TestEnv it was built from.
  const TestEnv& env_;
  std::vector<FixtureInterface> interfaces_;
};

}  // namespace tarrivo::testing
