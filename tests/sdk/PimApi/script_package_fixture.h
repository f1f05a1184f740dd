// What the script package updater's tests share: the peer stand-in on
// loopback as the package service, a fresh sandbox, and signed packages
// made on the spot (zip entries that a test may change before packing).
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "peers/peers_server.h"
#include "platform/security/signing.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {

// A package's zip entries in order, before packing.
struct ScriptPackage {
  std::vector<std::pair<std::string, std::string>> entries;

  // The entry's content; "" when there is none.
  std::string get(const std::string& name) const;
  // Replaces the entry's content, or adds the entry.
  void set(const std::string& name, std::string content);
  void remove(const std::string& name);
  // Writes "js/verify.json" and signs it with the identity.
  void sign(const std::string& verifyJson, const platform::SigningIdentity& identity);
  // The zip's bytes.
  std::string zip() const;
  // The zip's bytes with every entry stored, those named in `links` as
  // symbolic links whose target is the entry's content.
  std::string zipWithLinks(const std::set<std::string>& links) const;
};

// Keys are made once: generating them is the slow part.
const platform::SigningIdentity& packageIdentity();
const platform::SigningIdentity& otherIdentity();
// A 2048-bit key with public exponent 3.
const platform::SigningIdentity& lowExponentIdentity();

std::string sha1Hex(const std::string& bytes);

// A signed package of `version`: "config.json", its signed copy
// "js/config.json", "js/init.js", "js/share.js", "js/verify.json" listing
// the three and "js/verify.signature".
ScriptPackage signedPackage(int version, const platform::SigningIdentity& identity = packageIdentity());
// The "verify.json" text listing the scripts of the package.
std::string verifyJsonOf(const ScriptPackage& package);

class ScriptPackageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const ScopedSandbox& sandbox() const { return sandbox_; }
  peers::PeersServer& server() { return *server_; }
  ScopedEnvironment& environment() { return environment_; }

  // Checks packages with `identity`'s certificate instead of the bundle's.
  void useCertificateOf(const platform::SigningIdentity& identity);

  // The package service's next check replies answer `text`.
  void answerChecksWith(const std::string& text, int status = 200);
  // A check reply offering `version` at the stand-in's `path`.
  std::string offerText(int version, const std::string& path) const;
  // GETs of `path` answer the bytes (and further knobs may be given).
  void serve(const std::string& path, std::string body, int status = 200);
  // Offers the package as `version` at "/pkg/v<version>.zip".
  void offer(const ScriptPackage& package, int version);

  std::string finalFolder() const { return sandbox_.caches() + "/finaljs"; }
  // Every file of the installed package and the installed "config.json",
  // each with its SHA-1.
  std::map<std::string, std::string> installedSnapshot() const;
  // The file names of the installed package.
  std::vector<std::string> installedNames() const;
  // Names in the caches folder left by a staging or install step.
  std::vector<std::string> leftovers() const;

 private:
  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::string certificatePath_;
};

}  // namespace talvenor::testing
