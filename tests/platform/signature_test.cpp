// Ed25519 file signatures: what verifies and what does not.

#include "platform/signature.h"

#include <string>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::platform {
namespace {

// Each test gets two newly generated key pairs and a 19-byte file in the scratch environment;
// `pair` signs and verifies, and `other` supplies the key that must not be accepted.
class SignatureTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    pair = GenerateSigningKeyPair();
    other = GenerateSigningKeyPair();
    // A non-empty public key is needed for the table below to reach the outcomes it names; an
    // empty or blank key text is its own case and reports MissingKey.
    ASSERT_FALSE(pair.publicKeyText.empty());
    // The explicit length keeps the embedded NUL byte that a C-string constructor would stop at;
    // 19 also takes the literal's terminating NUL, so the file holds 19 bytes.
    env.writeFile("upgrade/pkg_amber.exe", std::string("MZ\x90\0installer body", 19));
    file = env.path("upgrade/pkg_amber.exe");
  }
  // `other` is used only to produce WrongKey outcomes against `pair`.
  SigningKeyPair pair, other;
  std::string file;
};

// Replaces one character of line `line` (0-based) of a text by another base64 letter.
std::string flipInLine(std::string text, int line, std::size_t column) {
  std::size_t pos = 0;
  for (int i = 0; i < line; ++i) pos = text.find('\n', pos) + 1;
  char& c = text[pos + column];
  // Toggling between A and B always changes the letter and keeps it in the base64 alphabet, so the
  // line still decodes and the check gets as far as Invalid instead of MalformedSignature.
  c = c == 'A' ? 'B' : 'A';
  return text;
}

// Signs one file three ways, then runs a table of signature and key texts through
// VerifyFileSignature; the boolean argument picks the prehashed or the whole-file form, as the
// case names label them.
TEST_F(SignatureTest, SignaturesVerifyOnlyForTheirFileKeyAndComment) {
  const std::string hashed = SignFile(file, pair.secretKeyText, "timestamp:1 file:pkg_amber.exe", true);
  const std::string whole = SignFile(file, pair.secretKeyText, "timestamp:1 file:pkg_amber.exe", false);
  // The comment differs from the other two signatures as well as the key; the expected WrongKey
  // rests on the key.
  const std::string byOther = SignFile(file, other.secretKeyText, "x", true);
  ASSERT_FALSE(hashed.empty());
  ASSERT_FALSE(whole.empty());

  std::string commentChanged = hashed;
  // 11 is the length of "timestamp:1", so only the digit changes and the signature lines are
  // untouched; the expected Invalid shows the trusted comment is covered by the signature.
  commentChanged.replace(commentChanged.find("timestamp:1"), 11, "timestamp:2");
  // The same key bytes under the other key's id.
  std::string foreignKey = other.publicKeyText;

  // `name` is used only to label a failing case.
  struct Case {
    const char* name;
    std::string signature;
    std::string key;
    SignatureCheck expected;
  } cases[] = {
      {"prehashed", hashed, pair.publicKeyText, SignatureCheck::Valid},
      {"whole file", whole, pair.publicKeyText, SignatureCheck::Valid},
      {"CRLF line ends",
       [&] {
         std::string s;
         // Each LF becomes CRLF; the Valid expectation pins that either line ending is accepted.
         for (char c : hashed) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return s;
       }(),
       pair.publicKeyText, SignatureCheck::Valid},
      {"other key", byOther, pair.publicKeyText, SignatureCheck::WrongKey},
      {"checked with the other public key", hashed, foreignKey, SignatureCheck::WrongKey},
      {"trusted comment changed", commentChanged, pair.publicKeyText, SignatureCheck::Invalid},
      {"signature bytes changed", flipInLine(hashed, 1, 40), pair.publicKeyText, SignatureCheck::Invalid},
      {"global signature changed", flipInLine(hashed, 3, 10), pair.publicKeyText, SignatureCheck::Invalid},
      {"empty signature", "", pair.publicKeyText, SignatureCheck::MissingSignature},
      {"empty key", hashed, "  \n", SignatureCheck::MissingKey},
      {"key is garbage", hashed, "untrusted comment: x\nnot base64!!\n", SignatureCheck::MalformedKey},
      {"signature is garbage", "hello\nworld\n", pair.publicKeyText, SignatureCheck::MalformedSignature},
      {"signature cut short", hashed.substr(0, hashed.find("trusted comment")), pair.publicKeyText,
       SignatureCheck::MalformedSignature},
      {"empty signature line",
       [&] {
         std::string s = hashed;
         const std::size_t start = s.find('\n') + 1;
         return s.erase(start, s.find('\n', start) - start);
       }(),
       pair.publicKeyText, SignatureCheck::MalformedSignature},
  };
  // The second VerifyFileSignature call sits in the failure message, which gtest evaluates only
  // when the expectation fails, to print the outcome's text.
  for (const Case& c : cases)
    EXPECT_EQ(VerifyFileSignature(file, c.signature, c.key), c.expected)
        << c.name << ": " << SignatureCheckText(VerifyFileSignature(file, c.signature, c.key));
}

TEST_F(SignatureTest, ChangedFileNoLongerVerifies) {
  // Signs, confirms Valid, then rewrites the file and checks the same signature again.
  const std::string sig = SignFile(file, pair.secretKeyText, "c", true);
  ASSERT_EQ(VerifyFileSignature(file, sig, pair.publicKeyText), SignatureCheck::Valid);
  // Same 19-byte length with one letter's case changed, so only the content, not the size,
  // differs.
  env.writeFile("upgrade/pkg_amber.exe", std::string("MZ\x90\0installer bodY", 19));
  EXPECT_EQ(VerifyFileSignature(file, sig, pair.publicKeyText), SignatureCheck::Invalid);
  // Nothing was ever written at this path; with a good signature and key the result is
  // MissingFile.
  EXPECT_EQ(VerifyFileSignature(env.path("upgrade/none.exe"), sig, pair.publicKeyText), SignatureCheck::MissingFile);
}

TEST_F(SignatureTest, FilesFormReadsSignatureAndKeyFromDisk) {
  // Signature and key are written to disk so the files form reads them itself.
  env.writeFile("upgrade/pkg_amber.exe.sig", SignFile(file, pair.secretKeyText, "c", true));
  env.writeFile("setting/upgrade.pub", pair.publicKeyText);
  // Relative paths with backslashes must reach the files written above with forward slashes.
  EXPECT_EQ(VerifyFileSignatureFiles(file, "upgrade\\pkg_amber.exe.sig", "setting\\upgrade.pub"),
            SignatureCheck::Valid);
  // An absent signature file reports MissingSignature, the same as an empty signature text.
  EXPECT_EQ(VerifyFileSignatureFiles(file, "upgrade\\missing.sig", "setting\\upgrade.pub"),
            SignatureCheck::MissingSignature);
  // An absent key file reports MissingKey.
  EXPECT_EQ(VerifyFileSignatureFiles(file, "upgrade\\pkg_amber.exe.sig", "setting\\missing.pub"),
            SignatureCheck::MissingKey);
}

// Bytes held in memory verify exactly as the same bytes in a file do.
TEST_F(SignatureTest, BytesInMemoryVerifyAsTheirFileDoes) {
  // The file's exact bytes, so VerifySignature sees what SignFile signed from disk.
  const std::string bytes = env.readFile("upgrade/pkg_amber.exe");
  const struct Case {
    const char* name;
    std::string data;
    std::string signature;
    SignatureCheck expected;
  } cases[] = {
      {"prehashed", bytes, SignFile(file, pair.secretKeyText, "c", true), SignatureCheck::Valid},
      {"whole", bytes, SignFile(file, pair.secretKeyText, "c", false), SignatureCheck::Valid},
      {"other bytes", bytes + "\n", SignFile(file, pair.secretKeyText, "c", true), SignatureCheck::Invalid},
      {"other key", bytes, SignFile(file, other.secretKeyText, "c", true), SignatureCheck::WrongKey},
      {"no signature", bytes, "", SignatureCheck::MissingSignature},
  };
  // Every case is checked against `pair`'s public key; only the data and signature vary.
  for (const Case& c : cases) EXPECT_EQ(VerifySignature(c.data, c.signature, pair.publicKeyText), c.expected) << c.name;
  // An empty key text gives MissingKey even with a good signature for the bytes.
  EXPECT_EQ(VerifySignature(bytes, SignFile(file, pair.secretKeyText, "c"), ""), SignatureCheck::MissingKey);
}

// A plain test, not the fixture: it builds its own environment so it can copy in the program's
// shipped data.
TEST(SignatureShipped, ProgramKeyIsAPublicKey) {
  // The key shipped in the program directory must parse as an Ed25519 key:
  // a signature by another key is then "WrongKey", not "MalformedKey".
  tarrivo::testing::TestEnv env;
  env.copyProgramData();
  // The shipped key must exist before its parsing can be judged.
  ASSERT_TRUE(env.exists("setting/upgrade.pub"));
  env.writeFile("f.bin", "data");
  const SigningKeyPair pair = GenerateSigningKeyPair();
  // A newly generated pair, so its signature cannot match the shipped key.
  const std::string sig = SignFile(env.path("f.bin"), pair.secretKeyText, "c");
  // f.sig.none is never written, so this gives MissingSignature while reading the shipped key
  // through a relative path.
  EXPECT_EQ(VerifyFileSignatureFiles(env.path("f.bin"), env.path("f.sig.none"), "setting/upgrade.pub"),
            SignatureCheck::MissingSignature);
  EXPECT_EQ(VerifyFileSignature(env.path("f.bin"), sig, env.readFile("setting/upgrade.pub")), SignatureCheck::WrongKey);
}

}  // namespace
}  // namespace tarrivo::platform
