// Certificates and keys made at test time, for the HTTPS mode of the test
// server and for tests that hand a certificate to a client as a trusted
// anchor or a pin: self-signed, or issued by an authority of the test's.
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
  // A certificate authority of its own (self-signed, for no host) whose
  // key issues certificates with makeIssued.
  static std::shared_ptr<TestCertificate> makeAuthority(const std::string& commonName);
  // A fresh EC P-256 key and a certificate for `subjectAltNames` (as in
  // "DNS:localhost,IP:127.0.0.1"; none when empty), issued by `authority`.
  static std::shared_ptr<TestCertificate> makeIssued(const TestCertificate& authority, const std::string& commonName,
                                                     const std::string& subjectAltNames);

  const std::vector<std::uint8_t>& certificateDER() const { return certificateDER_; }
  const std::string& certificatePEM() const { return certificatePEM_; }
  const std::string& privateKeyPEM() const { return privateKeyPEM_; }

 private:
  static std::shared_ptr<TestCertificate> make(const std::string& commonName, const std::string& subjectAltNames,
                                               bool isAuthority, const TestCertificate* issuer);

  std::vector<std::uint8_t> certificateDER_;
  std::string certificatePEM_;
  std::string privateKeyPEM_;
};

}  // namespace talvenor::test
