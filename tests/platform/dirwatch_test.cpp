// The folder watch: which changes it reports for each kind, and that a
// folder removed or moved ends the watch until it is watched again.
#include "platform/dirwatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fixtures/testenv.h"

namespace tarrivo {
namespace {

namespace fs = std::filesystem;
using platform::DirectoryWatch;
using testing::TarrivoTest;

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class DirectoryWatchTest : public TarrivoTest {
 protected:
  std::string dir() const { return env.home() + "/watched"; }
};

TEST_F(DirectoryWatchTest, EachKindReportsItsChanges) {
  // Each change is made in `dir`; `outside` is a file beside it.
  struct Case {
    const char* what;
    std::function<void(const std::string& dir, const std::string& outside)> change;
    bool newEntries;  // reported by a watch of new entries
  };
  const Case cases[] = {
      {"a file made", [](const std::string& d, const std::string&) { write(d + "/new", "x"); }, true},
      {"a file moved in", [](const std::string& d, const std::string& o) { fs::rename(o, d + "/in"); }, true},
      {"a file written", [](const std::string& d, const std::string&) { write(d + "/kept", "changed"); }, false},
      {"a file removed", [](const std::string& d, const std::string&) { fs::remove(d + "/kept"); }, false},
  };
  for (const Case& c : cases) {
    for (const auto reports : {DirectoryWatch::Reports::kNewEntries, DirectoryWatch::Reports::kAnyChange}) {
      SCOPED_TRACE(c.what);
      fs::remove_all(dir());
      fs::create_directories(dir());
      write(dir() + "/kept", "x");
      write(env.home() + "/outside", "y");
      DirectoryWatch watch(reports);
      ASSERT_TRUE(watch.watch(dir()));
      EXPECT_FALSE(watch.takeReports());
      c.change(dir(), env.home() + "/outside");
      EXPECT_EQ(watch.takeReports(), reports == DirectoryWatch::Reports::kAnyChange || c.newEntries);
      EXPECT_FALSE(watch.takeReports());
      EXPECT_TRUE(watch.watching());
    }
  }
}

TEST_F(DirectoryWatchTest, AFolderRemovedOrMovedEndsTheWatch) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "removed");
    fs::remove_all(env.home() + "/elsewhere");
    fs::create_directories(dir());
    DirectoryWatch watch(DirectoryWatch::Reports::kNewEntries);
    ASSERT_TRUE(watch.watch(dir()));
    if (moved)
      fs::rename(dir(), env.home() + "/elsewhere");
    else
      fs::remove_all(dir());
    EXPECT_TRUE(watch.takeReports());
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.watch(dir()));  // gone: nothing to watch
    fs::create_directories(dir());
    EXPECT_TRUE(watch.watch(dir()));
    write(dir() + "/new", "x");
    EXPECT_TRUE(watch.takeReports());
  }
}

}  // namespace
}  // namespace tarrivo
