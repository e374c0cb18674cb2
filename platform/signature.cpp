// Ed25519 file signatures over libsodium, minisign text formats.

#include "platform/signature.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/paths.h"

namespace tarrivo::platform {

namespace {

// Key id length that sits between the two-letter tag and the key or signature bytes.
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kSigBytes = crypto_sign_BYTES;              // 64
constexpr std::size_t kPublicBytes = crypto_sign_PUBLICKEYBYTES;  // 32
constexpr std::size_t kSecretBytes = crypto_sign_SECRETKEYBYTES;  // 64
constexpr std::size_t kHashBytes = crypto_generichash_BYTES_MAX;  // 64
// Signature and key texts are a few hundred bytes; anything far larger is no
// such text.
constexpr std::size_t kMaxTextBytes = std::size_t{64} * 1024;

// sodium_init runs once and its result is kept; the functions that check it refuse to work when it
// failed.
bool sodiumReady() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

using Bytes = std::vector<unsigned char>;

std::optional<Bytes> fromBase64(std::string_view text) {
  // No bytes to decode: the decoder must not be handed an empty buffer, which
  // has no address.
  if (text.empty()) return Bytes();
  // Base64 decodes to fewer bytes than it has characters, so text.size() is always enough room.
  // With a null end pointer, text after the encoding fails the decode.
  Bytes out(text.size());
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string toBase64(const unsigned char* data, std::size_t size) {
  // ENCODED_LEN counts the terminating NUL, which the strlen resize drops.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Strips spaces, tabs and carriage returns at both ends.
std::string trimLine(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // The <= makes a text ending in '\n' yield an empty last line, which the trailing-blank loop
  // then drops.
  while (i <= text.size()) {
    std::size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    // Trailing "\r" only: a trusted comment keeps its own blanks.
    std::string line(text.substr(i, j - i));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    i = j + 1;
  }
  while (!out.empty() && trimLine(out.back()).empty()) out.pop_back();
  return out;
}

// True for empty text or text of only blanks and line breaks.
bool blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> id{};
  std::array<unsigned char, kPublicBytes> key{};
};

// A decoded key line is 'E', 'd', the 8-byte id and the 32-byte key: 42 bytes.
std::optional<PublicKey> parsePublicKey(std::string_view text) {
  // The key line is the first line that is not a comment.
  for (const std::string& raw : lines(text)) {
    const std::string line = trimLine(raw);
    if (line.empty() || line.starts_with("untrusted comment:")) continue;
    auto bytes = fromBase64(line);
    // Only the first non-comment line is tried; if it does not decode to a key, no later line is
    // tried.
    if (!bytes || bytes->size() != 2 + kKeyIdBytes + kPublicBytes) return std::nullopt;
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
    PublicKey pk;
    std::memcpy(pk.id.data(), bytes->data() + 2, kKeyIdBytes);
    std::memcpy(pk.key.data(), bytes->data() + 2 + kKeyIdBytes, kPublicBytes);
    return pk;
  }
  return std::nullopt;
}

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> id{};
  std::array<unsigned char, kSigBytes> sig{};
  std::string trustedComment;
  std::array<unsigned char, kSigBytes> globalSig{};
};

// Exactly four lines once trailing blank lines are dropped: untrusted comment, signature, trusted
// comment, global signature.
std::optional<Signature> parseSignature(std::string_view text) {
  const std::vector<std::string> ls = lines(text);
  if (ls.size() != 4 || !ls[0].starts_with("untrusted comment:") || !ls[2].starts_with("trusted comment: "))
    return std::nullopt;
  auto sig = fromBase64(trimLine(ls[1]));
  auto global = fromBase64(trimLine(ls[3]));
  // The signature line decodes to 2 + 8 + 64 = 74 bytes, the global line to 64.
  if (!sig || sig->size() != 2 + kKeyIdBytes + kSigBytes || !global || global->size() != kSigBytes) return std::nullopt;
  Signature s;
  if ((*sig)[0] != 'E') return std::nullopt;
  // "Ed" signs the file's bytes, "ED" their BLAKE2b-512 hash; any other second byte is refused.
  if ((*sig)[1] == 'D')
    s.prehashed = true;
  else if ((*sig)[1] != 'd')
    return std::nullopt;
  std::memcpy(s.id.data(), sig->data() + 2, kKeyIdBytes);
  std::memcpy(s.sig.data(), sig->data() + 2 + kKeyIdBytes, kSigBytes);
  // Everything after the prefix is kept, blanks included, since the global signature covers it
  // byte for byte.
  s.trustedComment = ls[2].substr(std::strlen("trusted comment: "));
  std::memcpy(s.globalSig.data(), global->data(), kSigBytes);
  return s;
}

// The BLAKE2b-512 hash of the file, read in blocks.
std::optional<std::array<unsigned char, kHashBytes>> hashFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  crypto_generichash_state state;
  // Unkeyed hash producing all kHashBytes bytes.
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  std::vector<char> block(std::size_t{64} * 1024);
  // A short last block is still counted through gcount; only a stream error fails, not reaching
  // the end.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = in.gcount();
    if (got > 0)
      crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(block.data()),
                                static_cast<unsigned long long>(got));
  }
  if (in.bad()) return std::nullopt;
  std::array<unsigned char, kHashBytes> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

std::optional<std::string> readAll(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  std::vector<char> block(std::size_t{64} * 1024);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    data.append(block.data(), static_cast<std::size_t>(in.gcount()));
    // Fails as soon as more than `limit` bytes have been read, so at most about limit plus one
    // block is held.
    if (data.size() > limit) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return data;
}

// The signed message of the file: its hash, or all its bytes.
std::optional<std::string> messageOf(const std::string& path, bool prehashed) {
  // A prehashed file is hashed in blocks; otherwise the whole file is read, up to 2^31 bytes.
  if (prehashed) {
    auto hash = hashFile(path);
    if (!hash) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(hash->data()), hash->size());
  }
  return readAll(path, static_cast<std::size_t>(1) << 31);
}

// The signed message of bytes held in memory.
std::string messageOfData(std::string_view data, bool prehashed) {
  // Gives the same message as messageOf would for a file holding these bytes.
  if (!prehashed) return std::string(data);
  std::array<unsigned char, kHashBytes> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     nullptr, 0);
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

// The checks shared by files and bytes; `message` gives the signed message
// for the signature's kind (prehashed or not), nullopt when it cannot.
SignatureCheck verifyMessage(std::string_view signatureText, std::string_view publicKeyText,
                             const std::function<std::optional<std::string>(bool prehashed)>& message);

}  // namespace

SignatureCheck VerifySignature(std::string_view data, std::string_view signatureText, std::string_view publicKeyText) {
  if (!sodiumReady()) return SignatureCheck::Invalid;
  // The lambda copies the view, not the bytes, and runs only within this call, while `data` still
  // refers to them.
  return verifyMessage(signatureText, publicKeyText,
                       [data](bool prehashed) { return std::optional<std::string>(messageOfData(data, prehashed)); });
}

SignatureCheck VerifyFileSignature(std::string_view filePath, std::string_view signatureText,
                                   std::string_view publicKeyText) {
  if (!sodiumReady()) return SignatureCheck::Invalid;
  const std::string path = resolvePath(filePath);
  // An absent file is reported before the texts are looked at.
  if (!fileExists(path)) return SignatureCheck::MissingFile;
  return verifyMessage(signatureText, publicKeyText, [&path](bool prehashed) { return messageOf(path, prehashed); });
}

namespace {

SignatureCheck verifyMessage(std::string_view signatureText, std::string_view publicKeyText,
                             const std::function<std::optional<std::string>(bool prehashed)>& messageFor) {
  // The order of the checks decides which result is reported when several apply: blank texts, then
  // size limits, then parsing, then key id, then the message.
  if (blank(signatureText)) return SignatureCheck::MissingSignature;
  if (blank(publicKeyText)) return SignatureCheck::MissingKey;
  if (publicKeyText.size() > kMaxTextBytes) return SignatureCheck::MalformedKey;
  if (signatureText.size() > kMaxTextBytes) return SignatureCheck::MalformedSignature;
  const auto key = parsePublicKey(publicKeyText);
  if (!key) return SignatureCheck::MalformedKey;
  const auto sig = parseSignature(signatureText);
  if (!sig) return SignatureCheck::MalformedSignature;
  // Ids are compared before the file is read, so a signature from another key reports WrongKey
  // without hashing anything.
  if (sig->id != key->id) return SignatureCheck::WrongKey;
  const auto message = messageFor(sig->prehashed);
  // A message that cannot be produced, such as an unreadable file, is reported as a missing file.
  if (!message) return SignatureCheck::MissingFile;
  if (crypto_sign_verify_detached(sig->sig.data(), reinterpret_cast<const unsigned char*>(message->data()),
                                  message->size(), key->key.data()) != 0)
    return SignatureCheck::Invalid;
  // The global signature covers the 64 signature bytes followed by the trusted comment, so a
  // changed comment fails this second check even when the file signature holds.
  std::string global(reinterpret_cast<const char*>(sig->sig.data()), sig->sig.size());
  global += sig->trustedComment;
  if (crypto_sign_verify_detached(sig->globalSig.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key->key.data()) != 0)
    return SignatureCheck::Invalid;
  return SignatureCheck::Valid;
}

}  // namespace

SignatureCheck VerifyFileSignatureFiles(std::string_view filePath, std::string_view signaturePath,
                                        std::string_view publicKeyPath) {
  // Texts over kMaxTextBytes or unreadable read as nullopt and are reported as a missing signature
  // or key.
  const auto sig = readAll(resolvePath(signaturePath), kMaxTextBytes);
  const auto key = readAll(resolvePath(publicKeyPath), kMaxTextBytes);
  // The signed file is checked first, so a missing file wins over missing texts.
  if (!fileExists(resolvePath(filePath))) return SignatureCheck::MissingFile;
  if (!sig || blank(*sig)) return SignatureCheck::MissingSignature;
  if (!key || blank(*key)) return SignatureCheck::MissingKey;
  return VerifyFileSignature(filePath, *sig, *key);
}

const char* SignatureCheckText(SignatureCheck result) {
  switch (result) {
    case SignatureCheck::Valid:
      return "valid signature";
    case SignatureCheck::MissingFile:
      return "signed file missing";
    case SignatureCheck::MissingSignature:
      return "signature missing";
    case SignatureCheck::MissingKey:
      return "public key missing";
    case SignatureCheck::MalformedKey:
      return "public key unreadable";
    case SignatureCheck::MalformedSignature:
      return "signature unreadable";
    case SignatureCheck::WrongKey:
      return "signed with another key";
    case SignatureCheck::Invalid:
      return "signature does not match";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

SigningKeyPair GenerateSigningKeyPair() {
  SigningKeyPair pair;
  // Without libsodium the pair is returned as default-constructed.
  if (!sodiumReady()) return pair;
  std::array<unsigned char, kPublicBytes> pk{};
  std::array<unsigned char, kSecretBytes> sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  std::array<unsigned char, kKeyIdBytes> id{};
  // The key id is random, not derived from the key.
  randombytes_buf(id.data(), id.size());

  std::string idHex;
  static const char* hex = "0123456789ABCDEF";
  // The id is written from its last byte to its first: bytes 01 02 03 04 05 06 07 08 give
  // 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    idHex += hex[*it >> 4];
    idHex += hex[*it & 15];
  }
  Bytes pub{'E', 'd'};
  pub.insert(pub.end(), id.begin(), id.end());
  pub.insert(pub.end(), pk.begin(), pk.end());
  pair.publicKeyText =
      "untrusted comment: minisign public key " + idHex + "\n" + toBase64(pub.data(), pub.size()) + "\n";
  // The secret text is 'E', 'd', the id and the 64-byte secret key, 74 bytes, stored without
  // encryption.
  Bytes sec{'E', 'd'};
  sec.insert(sec.end(), id.begin(), id.end());
  sec.insert(sec.end(), sk.begin(), sk.end());
  pair.secretKeyText =
      "untrusted comment: unencrypted secret key " + idHex + "\n" + toBase64(sec.data(), sec.size()) + "\n";
  // Wipes the local copies of the secret key once its text is built.
  sodium_memzero(sk.data(), sk.size());
  sodium_memzero(sec.data(), sec.size());
  return pair;
}

std::string SignFile(std::string_view filePath, std::string_view secretKeyText, std::string_view trustedComment,
                     bool prehashed) {
  // Every failure returns an empty string, with no reason given.
  if (!sodiumReady()) return {};
  std::optional<Bytes> secret;
  // Only the first non-comment line is decoded as the secret key.
  for (const std::string& raw : lines(secretKeyText)) {
    const std::string line = trimLine(raw);
    if (line.empty() || line.starts_with("untrusted comment:")) continue;
    secret = fromBase64(line);
    break;
  }
  if (!secret || secret->size() != 2 + kKeyIdBytes + kSecretBytes || (*secret)[0] != 'E' || (*secret)[1] != 'd')
    return {};
  const unsigned char* id = secret->data() + 2;
  const unsigned char* sk = secret->data() + 2 + kKeyIdBytes;
  const auto message = messageOf(resolvePath(filePath), prehashed);
  if (!message) return {};
  std::array<unsigned char, kSigBytes> sig{};
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message->data()), message->size(),
                       sk);
  std::string comment(trustedComment);
  // Line breaks become blanks so the trusted comment stays on one line and the four-line layout
  // parseSignature expects holds; the global signature covers the replaced text.
  for (char& c : comment)
    if (c == '\n' || c == '\r') c = ' ';
  std::string global(reinterpret_cast<const char*>(sig.data()), sig.size());
  global += comment;
  std::array<unsigned char, kSigBytes> globalSig{};
  crypto_sign_detached(globalSig.data(), nullptr, reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                       sk);
  // "ED" marks a prehashed signature, "Ed" one over the raw bytes, matching parseSignature.
  Bytes first{'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
  first.insert(first.end(), id, id + kKeyIdBytes);
  first.insert(first.end(), sig.begin(), sig.end());
  // sk points into this buffer, so it is wiped only after both signatures are made.
  sodium_memzero(secret->data(), secret->size());
  return "untrusted comment: signature from secret key\n" + toBase64(first.data(), first.size()) +
         "\ntrusted comment: " + comment + "\n" + toBase64(globalSig.data(), globalSig.size()) + "\n";
}

}  // namespace tarrivo::platform
