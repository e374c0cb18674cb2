/*
 * Exercises the registry helpers: the typed readers and writers and the exact bytes they store,
 * the 10-byte extended conversion in its native and portable forms, and opening, creating and
 * enumerating keys under the program's root. It also covers the RegKey wrapper, which gives
 * defaults on a closed key and logs writes that cannot happen. Before each test the fixture opens
 * a Test key, creating it if needed. Its helpers put or fetch raw value bytes through the platform
 * calls, so the tests can check exactly what the helpers store and how they read arbitrary stored
 * data.
 */
#include "core/settings/winreg.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixtures/testenv.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace tarrivo::core {
namespace {

using platform::DWORD;
using platform::REG_BINARY;
using platform::REG_DWORD;
using platform::REG_SZ;
using Bytes = std::vector<std::uint8_t>;

class WinRegTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    // The true asks for the key to be created; a root lookup without it only opens existing keys,
    // as the NoSuch cases below show.
    key_ = RegKey::root("Test", true);
    ASSERT_TRUE(key_.isOpen());
  }
  void putRaw(const std::string& name, DWORD type, const Bytes& data) {
    // Stores the bytes and type unchanged, bypassing the typed writers, so readers can be fed
    // sizes and types those writers never produce.
    ASSERT_EQ(platform::RegSetValueExA(key_.handle(), name, type, data.data(), data.size()), platform::ERROR_SUCCESS);
  }
  void putRaw(const std::string& name, DWORD type, const std::string& data) {
    putRaw(name, type, Bytes(data.begin(), data.end()));
  }
  Bytes raw(const std::string& name, DWORD* type) {
    Bytes data;
    // A failed query is reported with the value name instead of aborting, so the remaining cases
    // still run.
    EXPECT_EQ(platform::RegQueryValueExA(key_.handle(), name, type, &data), platform::ERROR_SUCCESS) << name;
    return data;
  }
  static bool sameBits(long double a, long double b) {
    // Compares the 10 encoded bytes rather than the values, so -0.0 and 0.0 count as different and
    // infinities are compared bit for bit.
    return std::memcmp(ExtendedToBytes(a).data(), ExtendedToBytes(b).data(), 10) == 0;
  }
  RegKey key_;
};

TEST_F(WinRegTest, ReadersApplyTheStoredEncodings) {
  struct Case {
    const char* what;
    DWORD type;
    Bytes data;
    int asInt;   // ReadRegInt with default -7
    int asBool;  // ReadRegBool with default true: 1, 0 (the default shows as 1)
  };
  // Together the cases show that ReadRegInt accepts data of any type that is exactly 4 bytes, read
  // little-endian and signed, for example '1','2','3','4' giving 0x34333231. ReadRegBool treats
  // such data as true unless it is zero. Any other size gives the default.
  const Case cases[] = {
      {"boolean true", REG_BINARY, {0xFF, 0xFF, 0xFF, 0xFF}, -1, 1},
      {"boolean false", REG_BINARY, {0, 0, 0, 0}, 0, 0},
      {"boolean written as 1", REG_BINARY, {0x01, 0, 0, 0}, 1, 1},
      {"8-byte boolean", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0}, -7, 1},
      {"2-byte value", REG_BINARY, {0, 0}, -7, 1},
      {"empty value", REG_BINARY, {}, -7, 1},
      {"dword -2", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}, -2, 1},
      {"dword max", REG_DWORD, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647, 1},
      {"dword min", REG_DWORD, {0, 0, 0, 0x80}, -2147483647 - 1, 1},
      {"4-byte text", REG_SZ, {'1', '2', '3', '4'}, 0x34333231, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putRaw("v", c.type, c.data);
    EXPECT_EQ(ReadRegInt(key_.handle(), "v", -7), c.asInt);
    EXPECT_EQ(ReadRegBool(key_.handle(), "v", true), c.asBool == 1);
    // When the size is not 4, the answer must be the default, so asking again with a false default
    // proves the true above came from the default and not from the data.
    if (c.data.size() != 4) {
      EXPECT_FALSE(ReadRegBool(key_.handle(), "v", false));
    }
  }

  struct TextCase {
    const char* what;
    std::string stored;
    std::string expected;  // "<default>" when the default comes back
  };
  // The text reader stops at the first zero byte and accepts at most 255 bytes. The last case
  // shows the limit is checked on the text before the zero: 300 stored bytes still give the 10
  // leading characters.
  const TextCase texts[] = {
      {"plain", "3.00", "3.00"},
      {"empty", "", ""},
      {"terminated", std::string("abc\0junk", 8), "abc"},
      {"255 bytes", std::string(255, 'x'), std::string(255, 'x')},
      {"256 bytes", std::string(256, 'x'), "<default>"},
      {"300 bytes", std::string(300, 'x'), "<default>"},
      {"300 bytes cut by a zero", std::string(10, 'y') + std::string(1, '\0') + std::string(289, 'x'),
       std::string(10, 'y')},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.what);
    putRaw("t", REG_SZ, c.stored);
    EXPECT_EQ(ReadRegText(key_.handle(), "t", "<default>"), c.expected);
  }

  // Each reader returns its default for a value that does not exist.
  EXPECT_EQ(ReadRegText(key_.handle(), "absent", "00:30"), "00:30");
  EXPECT_EQ(ReadRegInt(key_.handle(), "absent", 60), 60);
  EXPECT_TRUE(ReadRegBool(key_.handle(), "absent", true));
  EXPECT_EQ(ReadRegFloat(key_.handle(), "absent", 2.5), 2.5);
  EXPECT_EQ(ReadRegExtended(key_.handle(), "absent", 1.4301L), 1.4301L);

  // Reals: exact sizes only, and a stored NaN or infinity is damage.
  putRaw("f", REG_BINARY, Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
  // ReadRegFloat reads these eight bytes as 1.5, but ReadRegExtended needs exactly 10 bytes, so it
  // returns its default of 7.
  EXPECT_EQ(ReadRegFloat(key_.handle(), "f", 0), 1.5);
  EXPECT_EQ(ReadRegExtended(key_.handle(), "f", 7.0L), 7.0L);
  putRaw("f", REG_BINARY, Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x7F});
  // This eight-byte pattern is rejected as damage, so the default comes back.
  EXPECT_EQ(ReadRegFloat(key_.handle(), "f", 2.0), 2.0);
  putRaw("f", REG_BINARY, Bytes{0, 0, 0, 0, 0, 0, 0xF8});
  // Seven bytes are the wrong size for a real, so the default comes back.
  EXPECT_EQ(ReadRegFloat(key_.handle(), "f", 2.0), 2.0);
  putRaw("e", REG_BINARY, Bytes{0, 0, 0, 0, 0, 0, 0, 0x90, 0x02, 0x40});
  // ReadRegExtended reads this 10-byte form as 9, and ReadRegFloat rejects it for its size.
  EXPECT_EQ(ReadRegExtended(key_.handle(), "e", 0), 9.0L);
  EXPECT_EQ(ReadRegFloat(key_.handle(), "e", 3.0), 3.0);
  putRaw("e", REG_BINARY, Bytes{0, 0, 0, 0, 0, 0, 0, 0x10, 0x02, 0x40});  // unnormal
  // This pattern differs from the 9.0 bytes only in the top bit of the eighth byte, and the reader
  // rejects it, just as it rejects the NaN below.
  EXPECT_EQ(ReadRegExtended(key_.handle(), "e", 5.0L), 5.0L);
  putRaw("e", REG_BINARY, Bytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F});  // NaN
  EXPECT_EQ(ReadRegExtended(key_.handle(), "e", 5.0L), 5.0L);
}

TEST_F(WinRegTest, TextLimitCountsAnsiBytes) {
  // 127 Chinese characters are 254 GBK bytes (381 UTF-8 bytes): readable;
  // 128 are 256 GBK bytes: too long.
  const std::string zhong = "\xE4\xB8\xAD";
  std::string fits, tooLong;
  for (int i = 0; i < 127; ++i) fits += zhong;
  tooLong = fits + zhong;
  // Selects code page 936 for the ANSI conversion and calls resetServices so the new code page is
  // used, then opens its own key.
  setenv("TARRIVO_ACP", "936", 1);
  platform::resetServices();
  RegKey key = RegKey::root("Test", true);
  WriteRegText(key.handle(), "fits", fits);
  WriteRegText(key.handle(), "long", tooLong);
  EXPECT_EQ(ReadRegText(key.handle(), "fits", "-"), fits);
  // The 128-character text is written but reads back as the default, because the limit is applied
  // to the converted byte count.
  EXPECT_EQ(ReadRegText(key.handle(), "long", "-"), "-");
}

TEST_F(WinRegTest, WritersStoreTheExactBytes) {
  struct Case {
    const char* name;
    DWORD type;
    Bytes bytes;
  };
  HKEY k = key_.handle();
  // Only the text writer's return code is checked here; every writer is checked through the raw
  // bytes below.
  EXPECT_EQ(WriteRegText(k, "text", "abc"), platform::ERROR_SUCCESS);
  WriteRegText(k, "empty", "");
  WriteRegInt(k, "int", -2);
  WriteRegBool(k, "yes", true);
  WriteRegBool(k, "no", false);
  WriteRegFloat(k, "real", 1.5);
  WriteRegExtended(k, "ext1", 1.0L);
  WriteRegExtended(k, "ext9", 9.0L);
  WriteRegExtended(k, "extneg", -0.5L);
  // Text is stored with no terminating zero and ints as 4 little-endian bytes of type DWORD.
  // Booleans are 4 binary bytes of all ones or all zeros, reals are 8 binary bytes and extended
  // values 10.
  const Case cases[] = {
      {"text", REG_SZ, {'a', 'b', 'c'}},
      {"empty", REG_SZ, {}},
      {"int", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"yes", REG_BINARY, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"no", REG_BINARY, {0, 0, 0, 0}},
      {"real", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"ext1", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {"ext9", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0x90, 0x02, 0x40}},
      {"extneg", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0xBF}},
  };
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(raw(c.name, &type), c.bytes) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // Each typed reader then decodes the bytes of its own writer back to the value that was written.
  EXPECT_EQ(ReadRegText(k, "text", ""), "abc");
  EXPECT_EQ(ReadRegText(k, "empty", "x"), "");
  EXPECT_EQ(ReadRegInt(k, "int", 0), -2);
  EXPECT_TRUE(ReadRegBool(k, "yes", false));
  EXPECT_FALSE(ReadRegBool(k, "no", true));
  EXPECT_EQ(ReadRegFloat(k, "real", 0), 1.5);

  // Through the key object as the programs use it.
  key_.setText("DefaultName", "user[16300]");
  // The RegKey setters and getters act on the held handle; the getters are called here without a
  // default.
  key_.setInteger("xpos", -120);
  key_.setBoolean("OnTop", true);
  key_.setReal("speed", 0.1);
  key_.setExtended("version", 1.4301L);
  EXPECT_EQ(key_.text("DefaultName"), "user[16300]");
  EXPECT_EQ(key_.integer("xpos"), -120);
  EXPECT_TRUE(key_.boolean("OnTop"));
  EXPECT_EQ(key_.real("speed"), 0.1);
  EXPECT_EQ(key_.extended("version"), 1.4301L);
}

TEST_F(WinRegTest, ExtendedRoundTripsExactly) {
  // The fixed values cover signed zeros, both ends of the range, the smallest normal value,
  // subnormals, the neighbours of 1 and both infinities.
  std::vector<long double> values = {0.0L,
                                     -0.0L,
                                     1.0L,
                                     -1.0L,
                                     0.1L,
                                     1.4301L,
                                     9.0L,
                                     3.0e-5L,
                                     123456789.123456789L,
                                     std::numeric_limits<long double>::max(),
                                     -std::numeric_limits<long double>::max(),
                                     std::numeric_limits<long double>::min(),
                                     std::numeric_limits<long double>::denorm_min(),
                                     std::numeric_limits<long double>::min() / 3,
                                     std::nextafter(1.0L, 2.0L),
                                     std::nextafter(1.0L, 0.0L),
                                     std::numeric_limits<long double>::infinity(),
                                     -std::numeric_limits<long double>::infinity()};
  // A fixed seed gives the same 2000 random values on every run, so a failure can be replayed.
  std::mt19937_64 rng(14301);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-16000, 16000);
  for (int i = 0; i < 2000; ++i) {
    long double v = std::ldexp(static_cast<long double>(mant(rng)), expo(rng));
    v += std::ldexp(static_cast<long double>(mant(rng)), -60) * v;  // use the low mantissa bits too
    values.push_back(v);
  }
  int index = 0;
  for (const long double v : values) {
    SCOPED_TRACE(index++);
    const Extended80 native = ExtendedToBytes(v);
    const Extended80 portable = ExtendedToBytesPortable(v);
    // Both converters must produce identical bytes, and each decoder must turn those bytes back
    // into the exact bits of the input.
    EXPECT_EQ(native, portable);
    EXPECT_TRUE(sameBits(ExtendedFromBytes(native), v));
    EXPECT_TRUE(sameBits(ExtendedFromBytesPortable(native), v));
    // Because index was already incremented, only the first 39 values are candidates, and of those
    // only finite ones go through the registry, since the reader treats a stored infinity as
    // damage.
    if (std::isfinite(v) && index < 40) {
      WriteRegExtended(key_.handle(), "x", v);
      EXPECT_TRUE(sameBits(ReadRegExtended(key_.handle(), "x", 42.0L), v));
    }
  }
  // NaN survives the conversions as a NaN; the reader turns it into the default.
  EXPECT_TRUE(std::isnan(ExtendedFromBytesPortable(ExtendedToBytesPortable(NAN))));
  EXPECT_TRUE(std::isnan(ExtendedFromBytes(ExtendedToBytes(NAN))));
  WriteRegExtended(key_.handle(), "nan", NAN);
  // The NaN is written, but the reader returns the default 3.
  EXPECT_EQ(ReadRegExtended(key_.handle(), "nan", 3.0L), 3.0L);
}

TEST_F(WinRegTest, KeysOpenCreateAndEnumerate) {
  // h starts as a non-null marker, so the check below proves that a failed open sets it to null.
  HKEY h = reinterpret_cast<HKEY>(std::uintptr_t{1});
  // With the last argument false the call only opens, so a missing path fails.
  EXPECT_FALSE(OpenRegKey(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\NoSuch", &h, false));
  EXPECT_EQ(h, nullptr);
  // A missing key: every reader of the key object gives its default, writes do nothing.
  {
    RegKey missing = RegKey::root("NoSuch\\Deeper");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.text("pastFee", "0.00"), "0.00");
    EXPECT_EQ(missing.integer("MsgDisplayTime", 5), 5);
    EXPECT_TRUE(missing.boolean("OnTop", true));
    EXPECT_EQ(missing.real("r", 0.5), 0.5);
    EXPECT_EQ(missing.extended("version", 1.4301L), 1.4301L);
    // setText on the closed key writes nothing; the logging test below shows such a write is
    // recorded.
    missing.setText("x", "y");
  }
  // The failed open of the deeper path did not create its parent either.
  EXPECT_FALSE(RegKey::root("NoSuch").isOpen());

  ASSERT_TRUE(OpenRegKey(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\user[16300]\\plan", &h, true));
  WriteRegInt(h, "n", 7);
  platform::RegCloseKey(h);
  // The root is found whatever the spelling.
  ASSERT_TRUE(OpenRegKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velquor\\Tarrivo\\USER[16300]\\Plan", &h, false));
  // The path is spelled differently in several parts, yet it finds the value written above, so the
  // lookup ignores case throughout.
  EXPECT_EQ(ReadRegInt(h, "n", 0), 7);
  platform::RegCloseKey(h);

  RegKey::root("user[16300]\\Phone", true);
  RegKey::root("user[16300]\\Internet", true);
  RegKey::root("user[16300]\\Week", true);
  // EnumRegSubKeys appends to the vector instead of replacing it, and it lists children in
  // creation order, so plan comes first because it was created earlier.
  std::vector<std::string> names = {"kept"};
  EXPECT_TRUE(EnumRegSubKeys(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\user[16300]", names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "plan", "Phone", "Internet", "Week"}));
  std::vector<std::string> none;
  // Both a key with no children and a missing key give false and leave the vector untouched.
  EXPECT_FALSE(EnumRegSubKeys(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\Test", none));
  EXPECT_FALSE(EnumRegSubKeys(platform::HKEY_LOCAL_MACHINE, "Software\\Velquor\\Tarrivo\\Missing", none));
  EXPECT_TRUE(none.empty());

  // Moving a key object hands the handle over; the moved-from object is closed.
  RegKey a = RegKey::root("user[16300]");
  ASSERT_TRUE(a.isOpen());
  RegKey b = std::move(a);
  EXPECT_FALSE(a.isOpen());
  EXPECT_TRUE(b.isOpen());
  EXPECT_EQ(platform::RegKeyPath(b.handle()), "HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\user[16300]");
  // Move-assigning a new key makes b hold that key, and the value 7 written earlier is read
  // through it.
  b = RegKey::root("user[16300]\\plan");
  EXPECT_EQ(b.integer("n"), 7);
}

TEST_F(WinRegTest, WritesThatDoNotHappenAreLogged) {
  // A write through a key that never opened logs only the value name; the check for 12.50 below
  // shows the value itself is never logged.
  RegKey::root("NoSuch").setText("CarryOver", "12.50");
  RegKey gone = RegKey::root("Gone", true);
  // Deleting the key leaves the handle held, so the later write fails and the log records the path
  // and the reason.
  ASSERT_EQ(platform::RegDeleteKeyA(gone.handle(), ""), platform::ERROR_SUCCESS);
  gone.setInteger("cbisp", 3);
  // replaceValues on a closed key returns ERROR_INVALID_HANDLE and logs how many values it could
  // not write.
  EXPECT_EQ(RegKey::root("NoSuch").replaceValues({{"Row0", REG_SZ, Bytes{'x'}}}), platform::ERROR_INVALID_HANDLE);
  const std::string log = env.readFile("tarrivo.log");
  for (const char* line : {"value 'CarryOver' not written: its key is not open",
                           "cannot write value 'cbisp' in HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\Gone: "
                           "the key was deleted",
                           "list of 1 values not written: its key is not open"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
  }
  EXPECT_EQ(log.find("12.50"), std::string::npos) << log;

  // The list form writes through the open key.
  ASSERT_EQ(key_.replaceValues({{"Row0", REG_SZ, Bytes{'a'}}, {"Row1", REG_DWORD, Bytes{1, 0, 0, 0}}}),
            platform::ERROR_SUCCESS);
  // On an open key the whole list is written, and each entry reads back through the typed getters.
  EXPECT_EQ(key_.text("Row0"), "a");
  EXPECT_EQ(key_.integer("Row1"), 1);
}

}  // namespace
}  // namespace tarrivo::core
