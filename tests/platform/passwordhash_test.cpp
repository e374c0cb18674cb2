/*
 * Checks that HashPassword yields salted hashes that VerifyPassword accepts only for the exact
 * password, and that plain stored values still verify by direct comparison.
 */
#include "platform/passwordhash.h"

#include <gtest/gtest.h>

namespace tarrivo::platform {
namespace {

TEST(PasswordHash, HashesVerifyAndClearValuesStillWork) {
  const std::string hash = HashPassword("s3cret");
  ASSERT_FALSE(hash.empty());
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
  EXPECT_NE(HashPassword("s3cret"), hash);  // salted
  EXPECT_TRUE(VerifyPassword(hash, "s3cret"));
  EXPECT_FALSE(VerifyPassword(hash, "s3cret "));
  EXPECT_FALSE(VerifyPassword(hash, ""));
  // A clear value from an older store.
  EXPECT_FALSE(IsPasswordHash("s3cret"));
  EXPECT_TRUE(VerifyPassword("s3cret", "s3cret"));
  EXPECT_FALSE(VerifyPassword("s3cret", "s3cre"));
  // A malformed hash-like value accepts no password.
  EXPECT_FALSE(VerifyPassword("$argon2id$broken", "x"));
}

}  // namespace
}  // namespace tarrivo::platform
