#include "monitor/menus/siblings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::monitor {
namespace {

using SiblingsTest = tarrivo::testing::TarrivoTest;

// The configuration program must receive the connection name whole, blanks
// and quotes included, to preselect it.
TEST_F(SiblingsTest, ToolboxReceivesTheConnectionNameAsOneArgument) {
  // The script writes each argument on its own line to a temp file and then renames it, so the
  // test never reads a half-written file.
  env.writeFile("toolbox",
                "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$TARRIVO_HOME/args.tmp\"\nmv \"$TARRIVO_HOME/args.tmp\" "
                "\"$TARRIVO_HOME/args.txt\"\n");
  ASSERT_EQ(chmod(env.path("toolbox").c_str(), 0700), 0);
  QWidget owner;
  TSiblingPrograms siblings(&owner);
  ASSERT_TRUE(siblings.StartToolbox("Demo \"ISP\" 2"));
  QElapsedTimer t;
  t.start();
  while (!env.exists("args.txt") && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The lines read a, then the name unchanged, so the name was passed whole.
  EXPECT_EQ(env.readFile("args.txt"), "a\nDemo \"ISP\" 2\n");
}

}  // namespace
}  // namespace tarrivo::monitor
