// The replacing writer: the temporary file is created with the finished
// file's bits (never wider), the content arrives whole, nothing is left behind.
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/testenv.h"

namespace tarrivo {
namespace {

using testing::TarrivoTest;

// Returns the permission bits, including the set-id and sticky bits kept by the 07777 mask. A path
// that cannot be stat'ed gives 0, so a missing file compares as mode 0. stat follows symlinks, so
// a link reports its target's bits.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Lists only the entry names, in the directory iterator's unspecified order. Checks against a
// single expected name do not depend on that order; the stale-temporaries test sorts before
// comparing.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Sets the process-wide umask for its lifetime and puts the previous mask back on destruction, so
// later cases and tests start from the usual mask.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Records the bits of every temporary file at its creation.
class CreationModes {
 public:
  // The hook stats the temporary path as soon as the writer reports it. The recorded bits are
  // therefore those the file had at creation, before any later chmod.
  CreationModes() {
    platform::setTemporaryFileHook([this](const std::string& path) { modes.push_back(modeOf(path)); });
  }
  // Clears the hook so a later write does not call into this object after it is destroyed.
  ~CreationModes() { platform::setTemporaryFileHook({}); }
  // Holds one entry per temporary file the writer created while this object lived.
  std::vector<unsigned> modes;
};

using FileIoTest = TarrivoTest;

TEST_F(FileIoTest, TemporaryFileIsCreatedWithTheFinishedFilesBits) {
  struct Case {
    const char* what;
    unsigned mode;
    mode_t umask;
    const char* before;  // existing content and its bits, or nullptr
    unsigned beforeMode;
    unsigned atCreation;
    unsigned finished;
  };
  // Example from the fourth case: 0644 under umask 077 gives 0644 & ~077 = 0600 at creation.
  // Because a file was already there, the finished file still ends at the asked 0644. The fifth
  // case has no earlier file, so the umask's 0600 stays.
  const Case cases[] = {
      {"secret file, open umask", 0600, 0, nullptr, 0, 0600, 0600},
      {"secret file replacing a readable one", 0600, 0, "old", 0644, 0600, 0600},
      {"shared file, open umask", 0644, 0, nullptr, 0, 0644, 0644},
      {"shared file, strict umask: never wider at creation", 0644, 077, "old", 0600, 0600, 0644},
      {"new shared file keeps the user's strict umask", 0644, 077, nullptr, 0, 0600, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = env.path("w/file.ini");
    // Each case starts from an empty or absent folder, so no earlier case's file, bits or
    // leftovers affect it.
    std::filesystem::remove_all(env.path("w"));
    if (c.before) {
      env.writeFile("w/file.ini", c.before);
      ::chmod(target.c_str(), c.beforeMode);
    } else {
      std::filesystem::create_directories(env.path("w"));
    }
    ScopedUmask mask(c.umask);
    CreationModes seen;
    ASSERT_TRUE(platform::writeFileReplacing(target, "new content", c.mode, true));
    // Exactly one temporary file is expected per replacing write.
    EXPECT_EQ(seen.modes, (std::vector<unsigned>{c.atCreation}));
    EXPECT_EQ(modeOf(target), c.finished);
    EXPECT_EQ(env.readFile("w/file.ini"), "new content");
    // Only the target remains: the temporary was moved into its place and nothing else was left.
    EXPECT_EQ(filesIn(env.path("w")), (std::vector<std::string>{"file.ini"}));
  }
}

TEST_F(FileIoTest, SecretFilesAreOwnerOnlyFromTheStart) {
  // With umask 0 and an old 0666 file, neither the mask nor the old bits may widen the secret
  // file, even for a moment.
  ScopedUmask mask(0);
  CreationModes seen;
  const std::string target = env.path("secret.txt");
  env.writeFile("secret.txt", "old");
  ::chmod(target.c_str(), 0666);
  ASSERT_TRUE(platform::writeSecretFile(target, "pw"));
  EXPECT_EQ(seen.modes, (std::vector<unsigned>{0600u}));
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(env.readFile("secret.txt"), "pw");
}

TEST_F(FileIoTest, AFailedReplacementLeavesTheTargetAndNoTemporary) {
  // A directory in the target's place cannot be replaced by a file.
  std::filesystem::create_directories(env.path("w/target/inner"));
  // A folder with content stands where the file should go. The write must fail and leave the
  // folder and its content as they were.
  EXPECT_FALSE(platform::writeFileReplacing(env.path("w/target"), "x", 0644, true));
  EXPECT_TRUE(std::filesystem::is_directory(env.path("w/target/inner")));
  // No temporary file is left beside the failed target.
  EXPECT_EQ(filesIn(env.path("w")), (std::vector<std::string>{"target"}));
  // No folder to create the temporary file in.
  EXPECT_FALSE(platform::writeSecretFile(env.path("missing/file"), "x"));
  EXPECT_FALSE(env.exists("missing"));
}

// Content made as it is written: the pieces take the target's place only
// at the commit; a writer dropped before leaves the target and no temporary.
TEST_F(FileIoTest, AFileWrittenInPiecesReplacesTheTargetOnlyWhenCommitted) {
  // The commit round runs first. Each round rewrites "old" into the target so that both rounds
  // start alike.
  for (const bool commit : {true, false}) {
    env.writeFile("p/target", "old");
    {
      platform::ReplacingFile file;
      ASSERT_TRUE(file.open(env.path("p/target"), 0644, true));
      EXPECT_TRUE(file.write("new "));
      EXPECT_TRUE(file.write("content"));
      // Written pieces go to the temporary only, so the target keeps its old content until the
      // commit.
      EXPECT_EQ(env.readFile("p/target"), "old");
      if (commit) {
        EXPECT_TRUE(file.commit());
      }
    }
    // For the round without a commit, the writer's destructor at the end of the block above drops
    // the temporary and leaves the target untouched.
    EXPECT_EQ(env.readFile("p/target"), commit ? "new content" : "old") << commit;
    EXPECT_EQ(filesIn(env.path("p")), (std::vector<std::string>{"target"}));
  }
  // Nothing to commit when the temporary file could not be made.
  platform::ReplacingFile none;
  // After a failed open, the writer stays unusable: both write and commit report failure instead
  // of acting on nothing.
  EXPECT_FALSE(none.open(env.path("missing/file"), 0644, true));
  EXPECT_FALSE(none.write("x"));
  EXPECT_FALSE(none.commit());
}

TEST_F(FileIoTest, FileModeOrKeepsExistingBits) {
  env.writeFile("a", "");
  ::chmod(env.path("a").c_str(), 0640);
  // Existing bits win over the default: 0640 is returned even though 0600 is asked. A missing path
  // gives the default.
  EXPECT_EQ(platform::fileModeOr(env.path("a"), 0600), 0640u);
  EXPECT_EQ(platform::fileModeOr(env.path("none"), 0600), 0600u);
}

TEST_F(FileIoTest, NewFileNeverOpensWhatIsThere) {
  using Result = platform::NewFile::Result;
  env.writeFile("n/taken", "old");
  std::filesystem::create_symlink(env.path("n/taken"), env.path("n/link"));
  std::filesystem::create_directories(env.path("n/dir"));
  struct Case {
    const char* name;
    Result result;
  };
  // A symlink to an existing file counts as Exists, so create does not follow links. A folder also
  // counts as Exists, a missing parent gives Failed, and only a free name gives Created.
  const Case cases[] = {{"n/taken", Result::Exists},
                        {"n/link", Result::Exists},
                        {"n/dir", Result::Exists},
                        {"missing/x", Result::Failed},
                        {"n/fresh", Result::Created}};
  for (const auto& c : cases) {
    platform::NewFile f;
    EXPECT_EQ(f.create(env.path(c.name)), c.result) << c.name;
    EXPECT_EQ(f.isOpen(), c.result == Result::Created) << c.name;
  }
  // None of the refused names were opened for writing, so the existing file keeps its content.
  EXPECT_EQ(env.readFile("n/taken"), "old");

  platform::NewFile f;
  ASSERT_EQ(f.create(env.path("n/data")), Result::Created);
  EXPECT_TRUE(f.write("ab"));
  EXPECT_TRUE(f.write("cd"));
  EXPECT_TRUE(f.close());
  // The first close succeeds; a second close and any later write fail.
  EXPECT_FALSE(f.close());
  EXPECT_FALSE(f.write("x"));
  EXPECT_EQ(env.readFile("n/data"), "abcd");
  EXPECT_TRUE(platform::removeFile(env.path("n/data")));
  // Removing a file that is already gone counts as success. A folder cannot be removed this way
  // and fails.
  EXPECT_TRUE(platform::removeFile(env.path("n/data")));  // gone already
  EXPECT_FALSE(platform::removeFile(env.path("n/dir")));
}

// What a reader of stored files may meet where a file should be: only a
// regular file within the cap is read; nothing blocks or fills the memory.
TEST_F(FileIoTest, OnlyRegularFilesWithinTheCapAreRead) {
  env.writeFile("small", "12345");
  // At 2000 bytes, this file is over the 1000-byte cap used below.
  env.writeFile("big", std::string(2000, 'x'));
  // Opening a fifo with no writer for reading would block, so it must be refused as not regular.
  ASSERT_EQ(mkfifo(env.path("fifo").c_str(), 0600), 0);
  // /dev/zero never ends. Reading it through a link would fill memory, so the link must not count
  // as a regular file.
  ASSERT_EQ(symlink("/dev/zero", env.path("zero").c_str()), 0);
  std::filesystem::create_directories(env.path("folder"));
  // A link to a regular file is followed and read like the file itself.
  ASSERT_EQ(symlink(env.path("small").c_str(), env.path("link").c_str()), 0);
  struct Case {
    const char* name;
    platform::ReadResult want;
  } cases[] = {{"small", platform::ReadResult::kOk},        {"link", platform::ReadResult::kOk},
               {"big", platform::ReadResult::kTooLarge},    {"fifo", platform::ReadResult::kNotRegular},
               {"zero", platform::ReadResult::kNotRegular}, {"folder", platform::ReadResult::kNotRegular},
               {"missing", platform::ReadResult::kMissing}};
  for (const Case& c : cases) {
    std::string bytes = "stale";
    EXPECT_EQ(platform::readRegularFile(env.path(c.name), 1000, &bytes), c.want) << c.name;
    // The output starts as "stale" and is expected to be emptied on every result other than kOk.
    EXPECT_EQ(bytes, c.want == platform::ReadResult::kOk ? "12345" : "") << c.name;
    std::FILE* f = platform::openRegularFile(env.path(c.name));
    // openRegularFile applies no size cap, so it also opens the too-large file. It refuses only
    // what readRegularFile calls missing or not regular.
    EXPECT_EQ(f != nullptr, c.want == platform::ReadResult::kOk || c.want == platform::ReadResult::kTooLarge) << c.name;
    if (f) std::fclose(f);
  }
}

// Temporary files of killed rewrites: the next writer of the same file
// removes those nobody writes any more; others' files and names stay.
TEST_F(FileIoTest, TheNextWriterRemovesStaleTemporariesOfItsFile) {
  const auto age = [&](const std::string& name) {
    // Sets the access and modification times far into the past, so the file counts as left over
    // from a killed rewrite.
    const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(env.path(name).c_str(), old), 0) << name;
  };
  // Of these, only data.ini.Ab12Cd and data.ini.zzzzzz are expected to be removed. The
  // five-character suffix, the suffix with a hyphen, the fresh file, the locked file and the other
  // file's name all stay.
  for (const char* name : {"data.ini.Ab12Cd", "data.ini.zzzzzz", "data.ini.held00", "data.ini.new123", "data.ini.Ab12C",
                           "data.ini.Ab-12C", "other.ini.Ab12Cd"}) {
    env.writeFile(name, "left");
    // The fresh file keeps its current time, so it is not taken as stale.
    if (std::string(name) != "data.ini.new123") age(name);
  }
  // A writer still at work holds its file's lock.
  const int held = ::open(env.path("data.ini.held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // The exclusive flock stands for a writer still at work, so this temporary must be kept even
  // though it is old.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_TRUE(platform::writeFileReplacing(env.path("data.ini"), "new", 0644, false));
  ::close(held);
  std::vector<std::string> names;
  // Only names containing ".ini" are kept, so other files in the test home do not disturb the
  // comparison; the sort removes the directory order.
  for (const std::string& name : filesIn(env.home()))
    if (name.find(".ini") != std::string::npos) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data.ini", "data.ini.Ab-12C", "data.ini.Ab12C", "data.ini.held00",
                                             "data.ini.new123", "other.ini.Ab12Cd"}));
}

}  // namespace
}  // namespace tarrivo
