#pragma once
// Ed25519 detached signatures of files and bytes (libsodium), in the text
// formats of the minisign tool, so that the maker signs an announcement with
//   minisign -S -s <secret key> -m ver_amber.txt -x ver_amber.txt.sig
// and a program checks it against the public key it ships with.
//
// Public key text:  "untrusted comment: ..." line, then base64 of
//                   "Ed" + 8-byte key id + 32-byte public key.
// Signature text:   "untrusted comment: ..." line, then base64 of
//                   "Ed" (signature of the file's bytes) or "ED" (signature
//                   of the file's BLAKE2b-512 hash) + key id + 64-byte
//                   signature; then "trusted comment: <text>" and base64 of
//                   the 64-byte signature of (signature + text).
// Both signatures must verify and the key ids must match.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarrivo::platform {

enum class SignatureCheck {
  Valid,
  MissingFile,         // the signed file cannot be read
  MissingSignature,    // no signature text (file absent or empty)
  MissingKey,          // no public key text
  MalformedKey,        // the key text is not an Ed25519 public key
  MalformedSignature,  // the signature text cannot be read
  WrongKey,            // signed with another key (key ids differ)
  Invalid,             // the signature does not match the file or comment
};

// Checks the file at `filePath` against a signature text and a key text.
SignatureCheck VerifyFileSignature(std::string_view filePath, std::string_view signatureText,
                                   std::string_view publicKeyText);
// The same for bytes held in memory (a short text fetched from a server,
// checked before it is used or stored).
SignatureCheck VerifySignature(std::string_view data, std::string_view signatureText, std::string_view publicKeyText);
// The same with the signature and key read from files (absent files give
// MissingSignature and MissingKey). Paths are taken as resolvePath does.
SignatureCheck VerifyFileSignatureFiles(std::string_view filePath, std::string_view signaturePath,
                                        std::string_view publicKeyPath);

// A short English description of a result (for logs of tools and tests).
const char* SignatureCheckText(SignatureCheck result);

// --- Signing (the maker's side; tests make their own key pairs).
struct SigningKeyPair {
  std::string publicKeyText;  // the format above
  std::string secretKeyText;  // "untrusted comment" line + base64 of "Ed" + key id + 64-byte secret key
};
// A new random key pair; empty texts when the crypto library cannot start.
SigningKeyPair GenerateSigningKeyPair();
// The signature text of the file with `secretKeyText`, prehashed ("ED") or
// not ("Ed"); "" when the file or key cannot be read.
std::string SignFile(std::string_view filePath, std::string_view secretKeyText, std::string_view trustedComment,
                     bool prehashed = true);

}  // namespace tarrivo::platform
