/*
 * Verifies SHA-1 signatures with the public key of a DER certificate, hashes package files as
 * lowercase hex SHA-1, and prepares PEM public keys for the keychain. Key text loses its header,
 * footer and blanks, is decoded from base64, unwrapped from its outer DER wrapper and stored under
 * a tag. keyRefWithTag reads those bytes back as a key.
 */
#include "sdk/PimApi/IVSDKRSACryptor.h"

#include <cstdlib>
#include <mutex>

#include "codec/json/base64.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/security/digest.h"
#include "platform/security/certificate.h"
#include "platform/security/keychain.h"
#include "sdk/PimApi/SdkResourceBundle.h"

namespace talvenor {

std::optional<std::string> IVSDKRSACryptor::certificatePath() {
  // A non-empty environment variable overrides the certificate bundled with the SDK; an empty one
  // counts as unset.
  if (const char* configured = std::getenv(kCertificateVariable); configured && *configured) return configured;
  return sdkResourcePath("public_key", "der");
}

bool IVSDKRSACryptor::verify(const std::optional<platform::Data>& data, const std::optional<std::string>& key,
                             const std::optional<platform::Data>& signature) {
  // Any missing input fails before the certificate file is read.
  if (!data || !key || !signature) return false;
  const std::optional<std::string> path = certificatePath();
  if (!path) return false;
  platform::PublicKeyRef publicKey = publicKeyOfCertificateFile(*path);
  return publicKey && publicKey->verify(platform::DigestAlgorithm::SHA1, *data, *signature);
}

platform::PublicKeyRef IVSDKRSACryptor::publicKeyOfCertificateFile(const std::string& path) {
  const std::optional<platform::Data> certificate = platform::FileManager::defaultManager().contentsAtPath(path);
  return certificate ? getPublicKey(*certificate) : nullptr;
}

// The phone takes the key through a trust object under the basic X.509
// policy and ignores the verdict (the certificate is self-signed); the key
// is the certificate's own either way, so it is read directly, without
// building and evaluating a chain on every check.
platform::PublicKeyRef IVSDKRSACryptor::getPublicKey(const platform::Data& certificate) {
  // Every check reads the same certificate: the key of the last one read
  // is kept, and used again only for the very same bytes.
  static std::mutex mutex;
  static platform::Data lastCertificate;
  static platform::PublicKeyRef lastKey;
  std::lock_guard<std::mutex> lock(mutex);
  // A failed parse stores a null key, so the next call parses again instead of reusing the
  // failure.
  if (!lastKey || lastCertificate != certificate) {
    auto parsed = platform::Certificate::createWithData(certificate);
    lastKey = parsed ? parsed->publicKey() : nullptr;
    lastCertificate = certificate;
  }
  return lastKey;
}

platform::Data IVSDKRSACryptor::getHashBytes(const platform::Data& data) {
  return platform::digest(platform::DigestAlgorithm::SHA1, data);
}

std::optional<std::string> IVSDKRSACryptor::hashValueForFile(const std::optional<platform::Data>& data) {
  if (!data) return std::nullopt;
  // The digests in verify.json are compared as text, so the lowercase form matters.
  return platform::digestHex(platform::DigestAlgorithm::SHA1, *data, platform::HexCase::Lower);
}

namespace {

std::string withoutBlanksAndBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\r'; });
  return text;
}

void removeAll(std::string& text, std::string_view part) {
  // An empty part would match at every position and erase nothing, so the loop would never end.
  if (part.empty()) return;
  // The search resumes at the same index, because the erase moved the following text there.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Moves past a DER length at `index`: one byte below 0x80, or 0x8n and n
// bytes. False when the text ends first.
bool skipLength(const platform::Data& bytes, std::size_t& index) {
  if (index >= bytes.size()) return false;
  // A first byte 0x82 skips three bytes, itself and two length bytes; 0x2A skips one. False when
  // this moves past the end.
  index += bytes[index] > 0x80 ? static_cast<std::size_t>(bytes[index] - 0x80) + 1 : 1;
  return index <= bytes.size();
}

bool holdsBoth(std::string_view key, std::string_view header, std::string_view footer) {
  return key.find(header) != std::string_view::npos && key.find(footer) != std::string_view::npos;
}

}  // namespace

std::optional<platform::Data> IVSDKRSACryptor::dataWithBase64EncodedString(std::string_view text) {
  return talvenor::dataWithBase64EncodedString(text);
}

std::string IVSDKRSACryptor::strippedKey(std::string_view key, std::string_view header, std::string_view footer) {
  std::string text(key);
  removeAll(text, header);
  removeAll(text, footer);
  return withoutBlanksAndBreaks(std::move(text));
}

std::optional<platform::Data> IVSDKRSACryptor::strippedPublicKey(std::string_view key) {
  const std::optional<platform::Data> bytes = dataWithBase64EncodedString(withoutBlanksAndBreaks(std::string(key)));
  if (!bytes) return std::nullopt;
  std::size_t index = 0;
  // Expects the outer DER sequence tag 0x30 and its length, then the inner sequence tag 0x30.
  if (bytes->empty() || (*bytes)[index++] != 0x30 || !skipLength(*bytes, index)) return std::nullopt;
  if (index >= bytes->size() || (*bytes)[index] != 0x30) return std::nullopt;
  // Moves fifteen bytes on from the inner tag, where a BIT STRING tag 0x03 must follow with its
  // length and a 0x00 unused-bits byte; everything after that byte is returned.
  index += 15;
  if (index >= bytes->size() || (*bytes)[index++] != 0x03 || !skipLength(*bytes, index)) return std::nullopt;
  if (index >= bytes->size() || (*bytes)[index++] != 0x00) return std::nullopt;
  return platform::Data(bytes->begin() + static_cast<std::ptrdiff_t>(index), bytes->end());
}

bool IVSDKRSACryptor::isX509PublicKey(std::string_view key) { return holdsBoth(key, X509PublicHeader, X509PublicFooter); }

bool IVSDKRSACryptor::isPKCS1PublicKey(std::string_view key) {
  return holdsBoth(key, PKCS1PublicHeader, PKCS1PublicFooter);
}

std::string IVSDKRSACryptor::publicKeyIdentifier() { return publicKeyIdentifierWithTag(std::nullopt); }

std::string IVSDKRSACryptor::publicKeyIdentifierWithTag(const std::optional<std::string>& tag) {
  auto main = platform::Bundle::mainBundle();
  // Falls back to "(null)" without a bundle identifier; identifier "a.b" with tag "t" gives
  // "a.b.publicKey.t".
  std::string identifier = ((main ? main->bundleIdentifier() : std::nullopt).value_or("(null)")) + ".publicKey";
  if (tag) identifier += "." + *tag;
  return identifier;
}

platform::KeychainQuery IVSDKRSACryptor::keyQueryDictionary(const std::string& tag) {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::Key;
  query.applicationTag = platform::Data(tag.begin(), tag.end());
  return query;
}

bool IVSDKRSACryptor::setPublicKey(const std::string& key, const std::string& tag) {
  // The old key under the tag goes first so adding does not collide with it; a key that then fails
  // to parse leaves the tag empty.
  removeKey(tag);
  const std::optional<platform::Data> stripped = strippedPublicKey(strippedKey(key, X509PublicHeader, X509PublicFooter));
  if (!stripped) return false;
  platform::KeychainItem item;
  item.itemClass = platform::KeychainItemClass::Key;
  item.applicationTag = *keyQueryDictionary(tag).applicationTag;
  item.data = *stripped;
  return platform::Keychain(platform::applicationKeychainPath()).add(item) == platform::errSecSuccess;
}

void IVSDKRSACryptor::removeKey(const std::string& tag) {
  platform::Keychain(platform::applicationKeychainPath()).deleteItems(keyQueryDictionary(tag));
}

std::optional<platform::Data> IVSDKRSACryptor::keyDataWithTag(const std::string& tag) {
  platform::KeychainItem item;
  const platform::Keychain keychain(platform::applicationKeychainPath());
  // Any status other than success, not only a missing item, answers none.
  if (keychain.copyMatching(keyQueryDictionary(tag), &item) != platform::errSecSuccess) return std::nullopt;
  return item.data;
}

platform::PublicKeyRef IVSDKRSACryptor::keyRefWithTag(const std::string& tag) {
  const std::optional<platform::Data> bytes = keyDataWithTag(tag);
  // The stored bytes are the stripped key from setPublicKey, read back as DER.
  return bytes ? platform::PublicKey::createWithDER(*bytes) : nullptr;
}

}  // namespace talvenor
