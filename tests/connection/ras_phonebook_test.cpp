// The phone book of the dial-up stand-in: damaged files, passwords, the
// Windows buffer conventions of the enumerations.
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/accounts/account.h"
#include "fixtures/testenv.h"
#include "platform/fileio.h"
#include "platform/ras.h"

namespace tarrivo {
namespace {

using namespace platform;
using namespace std::string_literals;

// A buffer of a million bytes is never too small here, and the returned count must match the rows
// filled in.
std::vector<std::string> entryNames() {
  std::vector<RASENTRYNAMEA> entries;
  DWORD bytes = 1000000, count = 0;
  EXPECT_EQ(RasEnumEntriesA("", &entries, &bytes, &count), 0u);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.szEntryName);
  EXPECT_EQ(count, names.size());
  return names;
}

class PhonebookTest : public testing::TarrivoTest {};

struct DamagedCase {
  const char* what;
  std::string text;
  std::vector<std::string> expected;
};

TEST_F(PhonebookTest, DamagedPhoneBooksSkipBadEntriesAndNeverCrash) {
  const std::string longName(257, 'n');
  const std::string maxName(256, 'm');
  // Lines before the first section, lines without =, control bytes and ; comments are skipped. A
  // name repeated in another case keeps the first entry, and 256 characters is the longest name.
  // Entries need a known Device, and a pppd peer must not be empty, start with a dot or hold path
  // parts. Names with ], empty or blank names, and names with NUL bytes are dropped, while CR LF
  // line ends are accepted.
  const std::vector<DamagedCase> cases = {
      {"bad lines around a good entry",
       "garbage before any section\n=no key\n[Good]\nthis line has no equals sign\n\x01\x02\x03\nDevice=sim\n"
       "PhoneNumber=123\n;comment\n",
       {"Good"}},
      {"duplicate names, first one counts",
       "[Dup]\nDevice=sim\n[dup]\nDevice=pppd:other\n[Other]\nDevice=sim\n",
       {"Dup", "Other"}},
      {"over-long name skipped, longest allowed kept",
       "[" + longName + "]\nDevice=sim\n[" + maxName + "]\nDevice=sim\n",
       {maxName}},
      {"missing and unknown devices",
       "[NoDevice]\nPhoneNumber=1\n[Unknown]\nDevice=modem0\n[Ok]\nDevice=sim\n",
       {"Ok"}},
      {"unsafe pppd peers",
       "[Up]\nDevice=pppd:../../etc/passwd\n[Dot]\nDevice=pppd:.hidden\n[Empty]\nDevice=pppd:\n"
       "[Fine]\nDevice=pppd:provider-1\n",
       {"Fine"}},
      {"brackets, blanks and empty names",
       "[a]b]\nDevice=sim\n[]\nDevice=sim\n[   ]\nDevice=sim\n[x]\nDevice=sim\n",
       {"x"}},
      {"NUL bytes and CR line ends", "[Nul\0Name]\r\nDevice=sim\r\n[Crlf]\r\nDevice=sim\r\n"s, {"Crlf"}},
      {"not UTF-8", "[\xc9\xcf\xcd\xf8]\nDevice=sim\n[Plain]\nDevice=sim\n", {"\xe4\xb8\x8a\xe7\xbd\x91", "Plain"}},
      {"empty file", "", {}},
      {"only garbage", "\xff\xfe\x00\x01 binary [[[ ]]] ===\n"s, {}},
  };
  ::setenv("TARRIVO_ACP", "936", 1);
  // Bytes that are not UTF-8 are read under code page 936, set just above, and the names come back
  // converted to UTF-8.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.writeFile("rasphone.pbk", c.text);
    const auto names = entryNames();
    EXPECT_EQ(names, c.expected);
    // Every surviving entry must also answer property and dial-parameter queries, and none has a
    // stored password.
    for (const auto& name : names) {
      RASENTRYA entry;
      EXPECT_EQ(RasGetEntryPropertiesA("", name, &entry), 0u);
      RASDIALPARAMSA params;
      params.szEntryName = name;
      bool stored = true;
      EXPECT_EQ(RasGetEntryDialParamsA("", &params, &stored), 0u);
      EXPECT_FALSE(stored);
    }
  }
}

// The phone book and its passwords are kept between reads, and read again
// as soon as another program changed them: also when the new text has the
// old length and the old modification time, and the file is an old one.
TEST_F(PhonebookTest, FilesChangedByAnotherProgramAreReadAgain) {
  // Puts the modification time back to a fixed old value and leaves the access time alone, so a
  // rewrite of the same length looks unchanged by size and time.
  auto age = [&](const std::string& file) {
    timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // modified long ago
    ASSERT_EQ(utimensat(AT_FDCWD, env.path(file).c_str(), times, 0), 0);
  };
  // Reads Isp's user name and password as "user/password", with - when no password is stored.
  auto userAndPassword = [] {
    RASDIALPARAMSA params;
    params.szEntryName = "Isp";
    bool stored = false;
    EXPECT_EQ(RasGetEntryDialParamsA("", &params, &stored), 0u);
    return params.szUserName + "/" + (stored ? params.szPassword : "-");
  };
  env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=alice\n");
  RASDIALPARAMSA set;
  set.szEntryName = "Isp";
  set.szUserName = "alice";
  set.szPassword = "secret";
  ASSERT_EQ(RasSetEntryDialParamsA("", set, false), 0u);
  age("rasphone.pbk");
  age("rasphone.pbk.pwd");
  EXPECT_EQ(userAndPassword(), "alice/secret");
  // A second read with nothing changed gives the same answer.
  EXPECT_EQ(userAndPassword(), "alice/secret");

  // Rewritten in place (same file), same length, the old time put back.
  const std::string pwd = env.readFile("rasphone.pbk.pwd");
  env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=bobby\n");
  age("rasphone.pbk");
  // alice and bobby have the same length and the time is put back, yet the new user name is read.
  EXPECT_EQ(userAndPassword(), "bobby/secret");

  // A password changed through the phone book's own calls.
  set.szUserName = "bobby";
  set.szPassword = "newer!";
  ASSERT_EQ(RasSetEntryDialParamsA("", set, false), 0u);
  EXPECT_EQ(userAndPassword(), "bobby/newer!");
  // And back by another program, in place.
  env.writeFile("rasphone.pbk.pwd", pwd);
  age("rasphone.pbk.pwd");
  // The old password file's bytes, written back in place and aged, bring the old password back.
  EXPECT_EQ(userAndPassword(), "bobby/secret");
  // Gone: nothing is kept.
  std::remove(env.path("rasphone.pbk.pwd").c_str());
  EXPECT_EQ(userAndPassword(), "bobby/-");
}

TEST_F(PhonebookTest, EntriesVersionChangesWithThePhoneBookOrItsPasswordFileOnly) {
  env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=alice\n");
  RASDIALPARAMSA set;
  set.szEntryName = "Isp";
  set.szUserName = "alice";
  set.szPassword = "secret";
  // Each step, whether the entries' version moves.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  // Writing another file in the same folder does not count, but rewriting the password file with
  // its own bytes does.
  const std::vector<Step> steps = {
      {"nothing", [] {}, false},
      {"another file of the folder", [&] { env.writeFile("other.ini", "[x]\ny=1\n"); }, false},
      {"phone book rewritten in place", [&] { env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=bobby\n"); },
       true},
      {"password stored by the phone book's call", [&] { ASSERT_EQ(RasSetEntryDialParamsA("", set, false), 0u); },
       true},
      {"password file written by another program",
       [&] { env.writeFile("rasphone.pbk.pwd", env.readFile("rasphone.pbk.pwd")); }, true},
      {"password file removed", [&] { std::remove(env.path("rasphone.pbk.pwd").c_str()); }, true},
      {"phone book renamed into place",
       [&] {
         env.writeFile("new.pbk", "[Isp]\nDevice=sim\n");
         ASSERT_EQ(std::rename(env.path("new.pbk").c_str(), env.path("rasphone.pbk").c_str()), 0);
       },
       true},
      {"another phone book", [&] { ::setenv("TARRIVO_PHONEBOOK", env.path("other.ini").c_str(), 1); }, true},
      {"back to the default", [&] { ::unsetenv("TARRIVO_PHONEBOOK"); }, true},
      {"another code page", [&] { ::setenv("TARRIVO_ACP", "936", 1); }, true},
      {"nothing again", [] {}, false},
  };
  std::uint64_t before = RasEntriesVersion();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::uint64_t now = RasEntriesVersion();
    EXPECT_EQ(now != before, step.moves);
    // Two calls with nothing changed in between must agree.
    EXPECT_EQ(RasEntriesVersion(), now);
    before = now;
  }

  // A phone book that is a link: its target's changes are not reported, so
  // there is no version to keep.
  env.writeFile("books/target.pbk", "[Isp]\nDevice=sim\n");
  std::remove(env.path("rasphone.pbk").c_str());
  ASSERT_EQ(::symlink(env.path("books/target.pbk").c_str(), env.path("rasphone.pbk").c_str()), 0);
  const std::uint64_t linked = RasEntriesVersion();
  // Through a link, two calls in a row already give different versions.
  EXPECT_NE(RasEntriesVersion(), linked);
}

TEST_F(PhonebookTest, EntryIdentityIsKeptUntilTheEntryChangesAndCarriesNoPassword) {
  auto age = [&](const std::string& file) {
    timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // modified long ago
    ASSERT_EQ(utimensat(AT_FDCWD, env.path(file).c_str(), times, 0), 0);
  };
  env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=alice\nPhoneNumber=16300\n");
  RASDIALPARAMSA set;
  set.szEntryName = "Isp";
  set.szUserName = "alice";
  set.szPassword = "secret";
  ASSERT_EQ(RasSetEntryDialParamsA("", set, false), 0u);
  age("rasphone.pbk");
  auto identity = [] {
    // The padded name is found after trimming. The password is empty here even though one is
    // stored.
    const core::TAccountCredentials c = core::GetEntryIdentity(" Isp ");
    EXPECT_EQ(c.password, "");
    return c.userName + "[" + c.phoneNumber + "]";
  };
  EXPECT_EQ(identity(), "alice[16300]");
  EXPECT_EQ(identity(), "alice[16300]");

  // Edited by another program in place, same length, the old time put back.
  env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=bobby\nPhoneNumber=16900\n");
  age("rasphone.pbk");
  EXPECT_EQ(identity(), "bobby[16900]");
  // Removed: no entry.
  env.writeFile("rasphone.pbk", "[Other]\nDevice=sim\n");
  // With Isp gone, the identity is empty: no user name and no phone number.
  EXPECT_EQ(identity(), "[]");

  // A password changed by another program is what the next dial reads.
  env.writeFile("rasphone.pbk", "[Isp]\nDevice=sim\nUserName=alice\nPhoneNumber=16300\n");
  EXPECT_EQ(identity(), "alice[16300]");
  set.szPassword = "newer!";
  ASSERT_EQ(RasSetEntryDialParamsA("", set, false), 0u);
  EXPECT_EQ(identity(), "alice[16300]");
  // A new password leaves the identity unchanged; the dial parameters carry it.
  EXPECT_EQ(core::GetEntryDialParams("Isp").password, "newer!");
}

TEST_F(PhonebookTest, OverLongValuesAreCutToTheFieldsOfTheStructures) {
  env.writeFile("rasphone.pbk", "[E]\nDevice=sim\nPhoneNumber=" + std::string(300, '7') + "\nUserName=" +
                                    std::string(400, 'u') + "\nDeviceType=" + std::string(40, 't') + "\n");
  RASENTRYA entry;
  ASSERT_EQ(RasGetEntryPropertiesA("", "E", &entry), 0u);
  // Each over-long value is cut to its field's maximum: RAS_MaxPhoneNumber, RAS_MaxDeviceType and
  // UNLEN characters.
  EXPECT_EQ(entry.szLocalPhoneNumber, std::string(RAS_MaxPhoneNumber, '7'));
  EXPECT_EQ(entry.szDeviceType, std::string(RAS_MaxDeviceType, 't'));
  RASDIALPARAMSA params;
  params.szEntryName = "E";
  bool stored = false;
  ASSERT_EQ(RasGetEntryDialParamsA("", &params, &stored), 0u);
  EXPECT_EQ(params.szUserName, std::string(UNLEN, 'u'));
}

TEST_F(PhonebookTest, EntryWrittenAndReadBackWithDeviceSettings) {
  RASENTRYA entry;
  entry.szLocalPhoneNumber = "16300";
  entry.device = "sim";
  entry.szDeviceName = "Line One";
  // Device settings are kept in the order given, as name and value pairs.
  entry.deviceSettings = {{"SimFail", "676,676"}, {"SimPace", "40"}};
  ASSERT_EQ(RasSetEntryPropertiesA("", "ISP 1", entry), 0u);
  RASDIALPARAMSA params;
  params.szEntryName = "ISP 1";
  params.szUserName = "alice";
  params.szPassword = "s3cret";
  ASSERT_EQ(RasSetEntryDialParamsA("", params, false), 0u);

  RASENTRYA back;
  ASSERT_EQ(RasGetEntryPropertiesA("", "  isp 1 ", &back), 0u);  // trimmed, any case
  EXPECT_EQ(back.szLocalPhoneNumber, "16300");
  EXPECT_EQ(back.device, "sim");
  EXPECT_EQ(back.szDeviceName, "Line One");
  // No DeviceType was set, and a sim entry reports "modem".
  EXPECT_EQ(back.szDeviceType, "modem");
  ASSERT_EQ(back.deviceSettings.size(), 2u);
  EXPECT_EQ(back.deviceSettings[0], (std::pair<std::string, std::string>{"SimFail", "676,676"}));

  // Replacing the properties keeps user name and password.
  entry.szLocalPhoneNumber = "16900";
  ASSERT_EQ(RasSetEntryPropertiesA("", "ISP 1", entry), 0u);
  RASDIALPARAMSA got;
  got.szEntryName = "ISP 1";
  bool stored = false;
  ASSERT_EQ(RasGetEntryDialParamsA("", &got, &stored), 0u);
  EXPECT_EQ(got.szUserName, "alice");
  EXPECT_TRUE(stored);
  EXPECT_EQ(got.szPassword, "s3cret");
}

TEST_F(PhonebookTest, PasswordsLiveOnlyInAnOwnerOnlyFileAndKeepTheirExactBytes) {
  env.writeFile("rasphone.pbk", "[E]\nDevice=sim\nUserName=bob\n");
  // An older password file with loose bits is tightened on the next write.
  env.writeFile("rasphone.pbk.pwd", "");
  ::chmod(env.path("rasphone.pbk.pwd").c_str(), 0644);
  const std::string password = " \"quoted\" = ; [x] ";
  RASDIALPARAMSA params;
  params.szEntryName = "E";
  params.szUserName = "bob";
  params.szPassword = password;
  std::vector<unsigned> created;  // bits of each new file when it appears
  // The hook sees each temporary file as it is created; only the permission bits of .pwd files are
  // recorded.
  setTemporaryFileHook([&](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && path.find(".pwd") != std::string::npos) created.push_back(st.st_mode & 0777);
  });
  // With umask 0 nothing narrows the bits the code asks for, so 0600 must come from the code
  // itself.
  const mode_t oldMask = ::umask(0);
  ASSERT_EQ(RasSetEntryDialParamsA("", params, false), 0u);
  ::umask(oldMask);
  setTemporaryFileHook({});
  // Exactly one temporary password file is made, already 0600 when it appears.
  EXPECT_EQ(created, (std::vector<unsigned>{0600u}));

  struct stat st {};
  ASSERT_EQ(::stat(env.path("rasphone.pbk.pwd").c_str(), &st), 0);
  // The old 0644 file has been replaced by one with owner-only bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(env.readFile("rasphone.pbk").find("quoted"), std::string::npos);
  EXPECT_EQ(env.readFile("rasphone.pbk.pwd").find("quoted"), std::string::npos);  // not in plain sight either

  RASDIALPARAMSA got;
  got.szEntryName = "E";
  bool stored = false;
  ASSERT_EQ(RasGetEntryDialParamsA("", &got, &stored), 0u);
  EXPECT_TRUE(stored);
  // Quotes, =, ; and brackets, along with leading and trailing spaces, come back byte for byte.
  EXPECT_EQ(got.szPassword, password);

  ASSERT_EQ(RasSetEntryDialParamsA("", params, true), 0u);  // remove the password
  // Preset so the test sees that the field is cleared rather than left as it was.
  got.szPassword = "left over";
  ASSERT_EQ(RasGetEntryDialParamsA("", &got, &stored), 0u);
  EXPECT_FALSE(stored);
  EXPECT_EQ(got.szPassword, "");
  EXPECT_EQ(got.szUserName, "bob");
}

TEST_F(PhonebookTest, DamagedPasswordFileMeansNoPassword) {
  env.writeFile("rasphone.pbk", "[E]\nDevice=sim\n");
  // The password file's entry is not in a form the reader accepts, so it counts as no password
  // rather than as an error.
  env.writeFile("rasphone.pbk.pwd", "[E]\nPassword=zz1\n");
  RASDIALPARAMSA got;
  got.szEntryName = "E";
  bool stored = true;
  ASSERT_EQ(RasGetEntryDialParamsA("", &got, &stored), 0u);
  EXPECT_FALSE(stored);
  EXPECT_EQ(got.szPassword, "");
}

TEST_F(PhonebookTest, PhonebookFromEnvironmentAndExplicitPath) {
  env.writeFile("books/other.pbk", "[Elsewhere]\nDevice=sim\n");
  ::setenv("TARRIVO_PHONEBOOK", env.path("books/other.pbk").c_str(), 1);
  EXPECT_EQ(entryNames(), std::vector<std::string>{"Elsewhere"});
  ::unsetenv("TARRIVO_PHONEBOOK");
  EXPECT_TRUE(entryNames().empty());  // no default phone book yet

  std::vector<RASENTRYNAMEA> entries;
  DWORD bytes = 8184, count = 0;
  EXPECT_EQ(RasEnumEntriesA(env.path("books/other.pbk"), &entries, &bytes, &count), 0u);
  EXPECT_EQ(count, 1u);
  // An explicit path that does not exist is an error, while a missing default phone book just
  // lists nothing.
  EXPECT_EQ(RasEnumEntriesA(env.path("books/missing.pbk"), &entries, &bytes, &count), ERROR_CANNOT_OPEN_PHONEBOOK);
}

TEST_F(PhonebookTest, EnumerationHonoursTheCallersBuffer) {
  std::string text;
  for (int i = 0; i < 32; ++i) text += "[E" + std::to_string(i) + "]\nDevice=sim\n";
  env.writeFile("rasphone.pbk", text);
  std::vector<RASENTRYNAMEA> entries;
  DWORD bytes = 8184, count = 0;  // room for 31
  // When the buffer is too small, the needed bytes and the count come back and no row is filled.
  EXPECT_EQ(RasEnumEntriesA("", &entries, &bytes, &count), ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(bytes, 32u * RASENTRYNAMEA::kSize);
  EXPECT_EQ(count, 32u);
  EXPECT_TRUE(entries.empty());
  // A second call with the returned size succeeds.
  EXPECT_EQ(RasEnumEntriesA("", &entries, &bytes, &count), 0u);
  EXPECT_EQ(entries.size(), 32u);

  entries.assign(1, RASENTRYNAMEA{});
  // The dwSize of the caller's first row must match the row size; a mismatch is ERROR_INVALID_SIZE
  // even when there is ample room.
  entries[0].dwSize = 100;
  bytes = 100000;
  EXPECT_EQ(RasEnumEntriesA("", &entries, &bytes, &count), ERROR_INVALID_SIZE);
  RASDIALPARAMSA params;
  // The dial parameters are checked the same way.
  params.dwSize = 1000;
  EXPECT_EQ(RasGetEntryDialParamsA("", &params, nullptr), ERROR_INVALID_SIZE);
}

TEST_F(PhonebookTest, UnknownEntriesAndBadNamesAreRefused) {
  RASDIALPARAMSA params;
  params.szEntryName = "Nobody";
  EXPECT_EQ(RasGetEntryDialParamsA("", &params, nullptr), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  RASENTRYA entry;
  EXPECT_EQ(RasGetEntryPropertiesA("", "Nobody", &entry), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  entry.device = "sim";
  // Names holding ] or longer than 256 characters cannot be written.
  EXPECT_EQ(RasSetEntryPropertiesA("", "bad]name", entry), RAS_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RasSetEntryPropertiesA("", std::string(257, 'x'), entry), RAS_ERROR_INVALID_PARAMETER);
  entry.device = "serial";
  // Only known devices are accepted, and serial is not one of them.
  EXPECT_EQ(RasSetEntryPropertiesA("", "Fine", entry), ERROR_DEVICE_DOES_NOT_EXIST);
  // No phone book has been written in this test, so deleting fails at opening it rather than at
  // finding the entry.
  EXPECT_EQ(RasDeleteEntryA("", "Nobody"), ERROR_CANNOT_OPEN_PHONEBOOK);
  HRASCONN h = 0;
  EXPECT_EQ(RasDialA(
                "", params, [](unsigned, RASCONNSTATE, DWORD) {}, &h),
            ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  // A refused dial leaves the handle at 0.
  EXPECT_EQ(h, 0u);
}

TEST_F(PhonebookTest, DeletingAnEntryDropsItsPassword) {
  env.writeFile("rasphone.pbk", "[A]\nDevice=sim\n[B]\nDevice=sim\n");
  RASDIALPARAMSA params;
  params.szEntryName = "A";
  params.szPassword = "pw";
  ASSERT_EQ(RasSetEntryDialParamsA("", params, false), 0u);
  // Deleting uses the same case-insensitive match, and the entry's section leaves the password
  // file too.
  ASSERT_EQ(RasDeleteEntryA("", "a"), 0u);
  EXPECT_EQ(entryNames(), std::vector<std::string>{"B"});
  EXPECT_EQ(env.readFile("rasphone.pbk.pwd").find("[A]"), std::string::npos);
}

struct ErrorCase {
  DWORD code;
  const char* english;
};

TEST_F(PhonebookTest, ErrorTextsForTheCodesTheSuiteMeets) {
  const ErrorCase cases[] = {
      {619, "The port was disconnected."},
      {631, "The connection was closed by the user."},
      {676, "The line is busy."},
      {678, "The remote computer did not answer."},
      {679, "No carrier was detected."},
      {680, "No dial tone was detected."},
      {691, "Access was denied because the user name or password is not valid on the domain."},
      {692, "There is a hardware failure in the modem or the port."},
  };
  ::setenv("TARRIVO_ACP", "1252", 1);
  // Code page 1252 gives the English texts.
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(RasGetErrorStringA(c.code, &text), 0u);
    EXPECT_EQ(text, c.english) << c.code;
  }
  ::setenv("TARRIVO_ACP", "936", 1);
  std::string text;
  EXPECT_EQ(RasGetErrorStringA(676, &text), 0u);
  // Under code page 936, the same code gives a different text.
  EXPECT_EQ(text, "线路忙。");
  EXPECT_EQ(RasGetErrorStringA(777, &text), 0u);  // any RAS code has some text
  EXPECT_NE(text.find("777"), std::string::npos);
  // 12345 is refused, and the text is cleared.
  EXPECT_EQ(RasGetErrorStringA(12345, &text), RAS_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(text, "");
}

TEST_F(PhonebookTest, EntryDialogsAreHooks) {
  // Without hooks, the dialogs are not supported.
  EXPECT_EQ(RasCreatePhonebookEntryA(nullptr, ""), RAS_ERROR_NOT_SUPPORTED);
  std::string edited;
  int created = 0;
  // The first hook serves creation; the second serves editing and receives the entry name.
  setPhonebookEntryDialogs([&](void*, std::string_view) { return ++created, DWORD{0}; },
                           [&](void*, std::string_view, std::string_view name) {
                             edited = std::string(name);
                             return DWORD{0};
                           });
  EXPECT_EQ(RasCreatePhonebookEntryA(nullptr, ""), 0u);
  EXPECT_EQ(RasEditPhonebookEntryA(nullptr, "", "My ISP"), 0u);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(edited, "My ISP");
  // Empty hooks bring the unsupported answer back.
  setPhonebookEntryDialogs({}, {});
  EXPECT_EQ(RasEditPhonebookEntryA(nullptr, "", "x"), RAS_ERROR_NOT_SUPPORTED);
}

TEST_F(PhonebookTest, StatisticsExistFromWindows2000On) {
  const std::pair<const char*, bool> cases[] = {{"4.0.1", false}, {"4.10.1", false}, {"4.90.1", false},
                                                {"4.0.2", false}, {"5.0.2", true},   {"5.1.2", true}};
  for (const auto& [winver, available] : cases) {
    ::setenv("TARRIVO_WINVER", winver, 1);
    // The lookup returns a function only for the 5.x versions listed; each 4.x version gives null.
    EXPECT_EQ(RasLookupConnectionStatistics() != nullptr, available) << winver;
  }
}

}  // namespace
}  // namespace tarrivo
