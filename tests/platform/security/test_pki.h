// Keys, signatures and certificates made by the tests themselves with
// libcrypto, so that no key material is copied from anywhere.
#pragma once

#include <openssl/evp.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/security/digest.h"

namespace talvenor::platform::testing_support {

// An RSA key pair.
class TestKey final {
 public:
  TestKey(int bits, unsigned long exponent = 65537);
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  Data subjectPublicKeyInfoDer() const;
  Data pkcs1Der() const;
  std::string subjectPublicKeyInfoPem() const;
  std::string pkcs1Pem() const;
  // RSASSA-PKCS1-v1_5 signature of the data.
  Data sign(DigestAlgorithm algorithm, const Data& data) const;
  // The modulus, big-endian, as long as a signature.
  Data modulus() const;

  EVP_PKEY* native() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
};

struct CertificateProfile {
  std::string commonName;                    // empty: no CN entry
  std::string organization;                  // empty: no O entry
  std::vector<std::string> subjectAltNames;  // "DNS:host" or "IP:1.2.3.4"
  bool isCA = false;
  std::time_t notBefore = 0;
  std::time_t notAfter = 0;
  long serial = 1;
};

// A DER certificate for `subjectKey`, signed (SHA-256) by `issuerKey` and
// naming `issuerDer`'s subject as issuer; self-signed when `issuerDer` is
// empty.
Data issueCertificate(const CertificateProfile& profile, const TestKey& subjectKey, const Data& issuerDer,
                      const TestKey& issuerKey);

// Seconds from now as a time_t, for validity dates.
std::time_t secondsFromNow(long seconds);

// A small chain made at once: a root, an intermediate under it and a leaf
// for `host` (valid from a day ago for a month) under the intermediate,
// and a stranger root that signed none of them.
struct TestChain {
  explicit TestChain(const std::string& host);
  TestKey rootKey{2048};
  TestKey intermediateKey{2048};
  TestKey leafKey{2048};
  TestKey strangerKey{2048};
  Data root;
  Data intermediate;
  Data leaf;
  Data stranger;
};

}  // namespace talvenor::platform::testing_support
