// The signature check of script packages: RSASSA-PKCS1-v1_5 with SHA-1
// over the exact bytes of a package's "verify.json", with the public key of
// the package certificate, and the SHA-1 helpers of the folder check.
//
// The certificate is the DER file that TALVENOR_PIM_SCRIPT_CERT names, by
// default the "public_key.der" of the resource bundle
// "DazadozUrovOza_RED_Ududiz.bundle". A file that gives no key
// (publicKeyOfCertificateFile) stops the launch (LaunchSettings); read here
// all the same, every package fails its check. Verification is the
// platform's strict one (whole encoding compared, moduli under 1024 bits
// refused).
//
// Thread safety: class functions without shared state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/security/keychain_item.h"
#include "platform/security/public_key.h"

namespace talvenor {

class IVSDKRSACryptor final {
 public:
  static constexpr const char* kCertificateVariable = "TALVENOR_PIM_SCRIPT_CERT";
  static constexpr const char* kResourceBundleName = "DazadozUrovOza_RED_Ududiz";

  // The certificate file in use; nullopt when there is none.
  static std::optional<std::string> certificatePath();

  // YES when `signature` is the certificate key's signature of `data`. The
  // key text only has to be present: the certificate's key is the one used.
  // NO for a missing argument, a missing certificate or key, any failure.
  static bool verify(const std::optional<platform::Data>& data, const std::optional<std::string>& key,
                     const std::optional<platform::Data>& signature);
  // The public key of a DER certificate; nullptr when the bytes are no
  // certificate or its key is refused (an RSA key under 1024 bits).
  static platform::PublicKeyRef getPublicKey(const platform::Data& certificate);
  // The same for the certificate file at `path`; nullptr too when it cannot
  // be read.
  static platform::PublicKeyRef publicKeyOfCertificateFile(const std::string& path);
  // The 20-byte SHA-1 digest.
  static platform::Data getHashBytes(const platform::Data& data);
  // The digest as 40 lower-case hexadecimal characters; none for none.
  static std::optional<std::string> hashValueForFile(const std::optional<platform::Data>& data);

  // ---- Key text (nothing in the verification uses these) ----
  static constexpr const char* X509PublicHeader = "-----BEGIN PUBLIC KEY-----";
  static constexpr const char* X509PublicFooter = "-----END PUBLIC KEY-----";
  static constexpr const char* PKCS1PublicHeader = "-----BEGIN RSA PUBLIC KEY-----";
  static constexpr const char* PKCS1PublicFooter = "-----END RSA PUBLIC KEY-----";

  // Base64 that skips every character outside the alphabet.
  static std::optional<platform::Data> dataWithBase64EncodedString(std::string_view text);
  // The key text without the header, the footer, line breaks and blanks.
  static std::string strippedKey(std::string_view key, std::string_view header, std::string_view footer);
  // The RSA key bytes inside a Base64 SubjectPublicKeyInfo (line breaks and
  // blanks ignored): 0x30 and its length, 0x30 at the next element, 0x03
  // fifteen bytes further and its length, then a 0x00 byte; the bytes after
  // it. None when the layout differs or the text is too short.
  static std::optional<platform::Data> strippedPublicKey(std::string_view key);
  static bool isX509PublicKey(std::string_view key);
  static bool isPKCS1PublicKey(std::string_view key);
  // "<bundle identifier>.publicKey", then "." and the tag when one is given.
  static std::string publicKeyIdentifier();
  static std::string publicKeyIdentifierWithTag(const std::optional<std::string>& tag);

  // ---- Key store (nothing in the verification uses these) ----
  // Public keys are kept by tag in the application's keychain
  // (platform::applicationKeychainPath, owner-only). The keychain stand-in
  // has no key-type or accessibility attributes: its items are RSA keys
  // here, readable whenever the application runs.

  // The query of the key item whose application tag is the tag's UTF-8
  // bytes.
  static platform::KeychainQuery keyQueryDictionary(const std::string& tag);
  // Replaces the key stored under the tag with the RSA key of the key text
  // (a Base64 SubjectPublicKeyInfo, with or without its PEM frame). NO,
  // with nothing stored, when the text holds no such key or the keychain
  // cannot be written.
  static bool setPublicKey(const std::string& key, const std::string& tag);
  static void removeKey(const std::string& tag);
  // The stored key bytes (PKCS#1); none when nothing is stored.
  static std::optional<platform::Data> keyDataWithTag(const std::string& tag);
  // The stored key; nullptr when nothing usable is stored.
  static platform::PublicKeyRef keyRefWithTag(const std::string& tag);
};

}  // namespace talvenor
