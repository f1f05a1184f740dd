#include "sdk/PimApi/IVSDKRSACryptor.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/security/digest.h"
#include "platform/security/certificate.h"

namespace talvenor {

std::optional<std::string> IVSDKRSACryptor::certificatePath() {
  if (const char* configured = std::getenv(kCertificateVariable); configured && *configured) return configured;
  auto main = platform::Bundle::mainBundle();
  if (!main) return std::nullopt;
  auto bundlePath = main->pathForResource(kResourceBundleName, "bundle");
  if (!bundlePath) return std::nullopt;
  auto resources = platform::Bundle::bundleWithPath(*bundlePath);
  return resources ? resources->pathForResource("public_key", "der") : std::nullopt;
}

bool IVSDKRSACryptor::verify(const std::optional<platform::Data>& data, const std::optional<std::string>& key,
                             const std::optional<platform::Data>& signature) {
  if (!data || !key || !signature) return false;
  const std::optional<std::string> path = certificatePath();
  if (!path) return false;
  const std::optional<platform::Data> certificate = platform::FileManager::defaultManager().contentsAtPath(*path);
  if (!certificate) return false;
  platform::PublicKeyRef publicKey = getPublicKey(*certificate);
  return publicKey && publicKey->verify(platform::DigestAlgorithm::SHA1, *data, *signature);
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
  return platform::digestHex(platform::DigestAlgorithm::SHA1, *data, platform::HexCase::Lower);
}

}  // namespace talvenor
