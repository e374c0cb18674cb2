// The stored form of passwords: the hex form written, the plain complemented
// form of older versions still read, damage never taken for the hex form.
#include "core/accounts/storedpassword.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/text/pub.h"
#include "fixtures/testenv.h"
#include "platform/codepage.h"

namespace tarrivo::core {
namespace {

using StoredPasswordTest = tarrivo::testing::TarrivoTest;

TEST_F(StoredPasswordTest, EncodeWritesTheHexFormAndDecodeTakesBothForms) {
  // Passwords whose complemented bytes are blanks or control characters at
  // an end, or not UTF-8, must come back unchanged from both forms.
  for (const char* password : {"secret", "密码x", "x密码", "a=b;[c]", "\xC3\xBF\xC3\xBF", ""}) {
    const std::string stored = EncodeStoredPassword(password);
    EXPECT_TRUE(platform::isValidUtf8(stored)) << password;
    EXPECT_TRUE(IsHexStoredPassword(stored)) << password;
    EXPECT_EQ(DecodeStoredPassword(stored), password);
    EXPECT_EQ(DecodeStoredPassword(ComplementText(password)), password);
    EXPECT_EQ(StoredPasswordAsHex(ComplementText(password)), stored) << password;
    EXPECT_EQ(StoredPasswordAsHex(stored), stored) << password;
  }
  EXPECT_EQ(EncodeStoredPassword(" secret "), "hex:8c9a9c8d9a8b");
  EXPECT_EQ(DecodeStoredPassword("HEX:8C9A9C8D9A8B"), "secret");
}

TEST_F(StoredPasswordTest, TextsThatOnlyLookLikeTheHexFormAreComplementedValues) {
  // "hex:" followed by anything but whole hex bytes is a plain complemented
  // value that happens to start that way.
  for (const char* stored : {"hex:", "hex:8", "hex:zz", "hex: 8c", "hexa"}) {
    const bool empty = std::string(stored) == "hex:";
    EXPECT_EQ(IsHexStoredPassword(stored), empty) << stored;
    if (!empty) {
      EXPECT_EQ(DecodeStoredPassword(stored), platform::ansiToUtf8(ComplementBytes(stored))) << stored;
    }
  }
}

TEST_F(StoredPasswordTest, OldValuesInTheAnsiCodePageDecodeToUtf8) {
  ::setenv("TARRIVO_ACP", "936", 1);
  const std::string gbk = platform::utf8ToAnsi("密码", 936);
  EXPECT_EQ(DecodeStoredPassword(ComplementText(gbk)), "密码");
  EXPECT_EQ(DecodeStoredPassword(StoredPasswordAsHex(ComplementText(gbk))), "密码");
  ::unsetenv("TARRIVO_ACP");
}

}  // namespace
}  // namespace tarrivo::core
