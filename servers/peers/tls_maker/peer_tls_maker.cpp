// Makes the peer stand-in's HTTPS identity at build time: a test
// certificate authority and a server certificate it issues for the
// loopback names ("localhost", 127.0.0.1, ::1).
//
// The folder receives "test_ca.pem" (the authority's certificate, what
// TALVENOR_TRUST_ANCHORS names so the application trusts the stand-in),
// "server_certificate.der" and "server_key.der" (the private key,
// readable by its owner only). The authority's private key is never
// written: it lives only while this program runs, so nothing can issue
// further certificates under the trusted test root. Files made by an
// earlier build are kept.
//
// Usage: peer_tls_maker --out <folder>
#include <cstdio>
#include <string>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/security/certificate.h"
#include "platform/security/signing.h"

using talvenor::platform::Data;
using talvenor::platform::FileManager;
using talvenor::platform::stringByAppendingPathComponent;

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "peer_tls_maker: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: peer_tls_maker --out <folder>\n");
    return 2;
  }
  const std::string folder = argv[2];
  FileManager& files = FileManager::defaultManager();
  const std::string authorityPath = stringByAppendingPathComponent(folder, "test_ca.pem");
  const std::string certificatePath = stringByAppendingPathComponent(folder, "server_certificate.der");
  const std::string keyPath = stringByAppendingPathComponent(folder, "server_key.der");
  if (files.fileExistsAtPath(authorityPath) && files.fileExistsAtPath(certificatePath) &&
      files.fileExistsAtPath(keyPath)) {
    return 0;
  }

  auto authority = talvenor::platform::makeCertificateAuthority("Talvenor peer stand-in test CA");
  if (!authority) return fail("cannot make the test certificate authority");
  auto server = talvenor::platform::issueServerIdentity(*authority, "localhost",
                                                        {"DNS:localhost", "IP:127.0.0.1", "IP:::1"});
  auto authorityCertificate = talvenor::platform::Certificate::createWithData(authority->certificateDER);
  if (!server || !authorityCertificate) return fail("cannot issue the server certificate");
  const std::string pem = authorityCertificate->PEMRepresentation();
  // The authority's certificate is written last: its presence says the
  // folder is whole.
  if (!files.createDirectoryAtPath(folder, true) || !files.writeDataOwnerOnly(server->privateKeyDER, keyPath) ||
      !files.writeData(server->certificateDER, certificatePath, true) ||
      !files.writeData(Data(pem.begin(), pem.end()), authorityPath, true)) {
    return fail("cannot write to " + folder);
  }
  return 0;
}
