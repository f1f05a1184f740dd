// A self-signed certificate and key made at test time, for the HTTPS mode
// of the test server and for tests that hand its certificate to a client
// as a trusted anchor.
//
// Thread safety: immutable after creation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvenor::test {

class TestCertificate final {
 public:
  // A fresh EC P-256 key and a certificate for "localhost" and 127.0.0.1,
  // valid from an hour ago for a day.
  static std::shared_ptr<TestCertificate> makeSelfSigned(const std::string& commonName = "localhost");

  const std::vector<std::uint8_t>& certificateDER() const { return certificateDER_; }
  const std::string& certificatePEM() const { return certificatePEM_; }
  const std::string& privateKeyPEM() const { return privateKeyPEM_; }

 private:
  std::vector<std::uint8_t> certificateDER_;
  std::string certificatePEM_;
  std::string privateKeyPEM_;
};

}  // namespace talvenor::test
