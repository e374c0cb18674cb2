// The version every program shows is read beside its executable, whatever
// the program directory is (TARRIVO_HOME elsewhere, a copy of the programs
// in another folder).
#include <QProcess>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fixtures/program_process.h"
#include "fixtures/testenv.h"

namespace tarrivo {
namespace {

namespace fs = std::filesystem;

class ProgramVersionTest : public testing::TarrivoTest {};

TEST_F(ProgramVersionTest, ReadBesideTheExecutableNotInTheProgramDirectory) {
  const std::string built = testing::TestEnv::binDir() + "/tarrivo";
  // A folder of programs of its own with another version file, and a
  // program directory (TARRIVO_HOME) holding a misleading one.
  const std::string programs = env.home() + "/programs";
  fs::create_directories(programs);
  std::error_code ec;
  fs::create_hard_link(built, programs + "/tarrivo", ec);
  if (ec) fs::copy_file(built, programs + "/tarrivo");
  std::ofstream(programs + "/tarrivo.version") << "7.8.9.10\n";
  const std::string home = env.home() + "/home";
  fs::create_directories(home);
  std::ofstream(home + "/tarrivo.version") << "1.1.1.1\n";

  QProcessEnvironment e = testing::programEnvironment();
  e.insert("TARRIVO_HOME", QString::fromStdString(home));
  int rc = -1;
  EXPECT_EQ(testing::runProgram(QString::fromStdString(programs + "/tarrivo"), e, {"version"}, {}, &rc), "7.8.9.10\n");
  EXPECT_EQ(rc, 0);
  // The build's own programs read the build's version file.
  std::ifstream in(testing::TestEnv::binDir() + "/tarrivo.version");
  std::string buildVersion;
  std::getline(in, buildVersion);
  ASSERT_FALSE(buildVersion.empty());
  EXPECT_EQ(testing::runProgram(QString::fromStdString(built), e, {"version"}, {}, &rc), buildVersion + "\n");
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace tarrivo
