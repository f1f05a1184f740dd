// Signs the Pim script packages at build time: the application's built-in
// package and the newer ones the peer stand-in offers.
//
// A package source is a folder holding "config.json" and a folder "js" of
// script files. A newer package of the peer stand-in holds only what its
// version adds or changes: its scripts are laid over the built-in package's,
// so every newer version still carries the whole sign-in side. Its zip
// holds "config.json" and "js/" with the scripts, "js/config.json" (the
// same configuration again, so that its version is one the signature
// covers), "js/verify.json" (each file's name, its last "." written as
// "_", with the lower-case SHA-1 of its bytes) and "js/verify.signature"
// (RSASSA-PKCS1-v1_5 with SHA-1 over the exact bytes of "verify.json").
//
// The key is a 2048-bit RSA key made once in the key folder of the build
// tree (the private key readable by its owner only) with a self-signed
// certificate; the private key never leaves that folder. The certificate
// becomes the resource bundle's "public_key.der", beside the built-in
// "js.zip" and the bridge's "jssdk.js".
//
// Usage: pim_package_signer --keys <key folder>
//          --bundle-source <package folder> --bundle-out <resource bundle>
//          --peer-source <folder of package folders> --peer-out <folder>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "codec/zip/zip_utility.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/security/digest.h"
#include "platform/security/signing.h"

using talvenor::ZipUtility;
using talvenor::platform::Data;
using talvenor::platform::FileManager;
using talvenor::platform::SigningIdentity;
using talvenor::platform::stringByAppendingPathComponent;

namespace {

constexpr int kKeyBits = 2048;

FileManager& files() { return FileManager::defaultManager(); }

std::string join(const std::string& folder, const std::string& name) {
  return stringByAppendingPathComponent(folder, name);
}

Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

bool fail(const std::string& message) {
  std::fprintf(stderr, "pim_package_signer: %s\n", message.c_str());
  return false;
}

// The key made by an earlier build, or a new one.
bool loadOrMakeIdentity(const std::string& keyFolder, SigningIdentity* identity) {
  const std::string privatePath = join(keyFolder, "private_key.der");
  const std::string certificatePath = join(keyFolder, "certificate.der");
  auto privateKey = files().contentsAtPath(privatePath);
  auto certificate = files().contentsAtPath(certificatePath);
  if (privateKey && certificate) {
    *identity = {*privateKey, *certificate};
    return true;
  }
  auto made = talvenor::platform::makeSelfSignedRSAIdentity(kKeyBits, "Talvenor Pim script packages");
  if (!made) return fail("cannot make a signing key");
  if (!files().createDirectoryAtPath(keyFolder, true) ||
      !files().writeDataOwnerOnly(made->privateKeyDER, privatePath) ||
      !files().writeData(made->certificateDER, certificatePath, true)) {
    return fail("cannot write the signing key to " + keyFolder);
  }
  *identity = *made;
  return true;
}

// Script names are plain: letters, digits, "-", "_" and ".", with a dot.
bool isScriptName(const std::string& name) {
  if (name.find('.') == std::string::npos || name.front() == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// The package with the config of `source` and the scripts of
// `scriptFolders` as a zip at `zipPath`; a script of a later folder replaces
// the one of the same name from an earlier folder.
bool packPackage(const std::string& source, const std::vector<std::string>& scriptFolders,
                 const std::string& zipPath, const SigningIdentity& identity) {
  std::map<std::string, Data> contents;  // file name -> bytes
  for (const std::string& scripts : scriptFolders) {
    for (const std::string& name : files().contentsOfDirectoryAtPath(scripts)) {
      if (!isScriptName(name)) return fail("not a plain script name: " + join(scripts, name));
      auto bytes = files().contentsAtPath(join(scripts, name));
      if (!bytes) return fail("cannot read " + join(scripts, name));
      contents[name] = std::move(*bytes);
    }
  }
  if (!contents.count("init.js")) return fail(source + " has no init.js");
  auto config = files().contentsAtPath(join(source, "config.json"));
  if (!config) return fail("cannot read " + join(source, "config.json"));
  // The signed copy of the configuration: the updater takes the package's
  // version from it.
  contents["config.json"] = *config;
  std::map<std::string, std::string> digests;  // key -> digest, in key order
  for (const auto& [name, bytes] : contents) {
    std::string key = name;
    key[key.rfind('.')] = '_';
    digests[key] = talvenor::platform::digestHex(talvenor::platform::DigestAlgorithm::SHA1, bytes,
                                                 talvenor::platform::HexCase::Lower);
  }
  std::string verifyJson = "{";
  for (const auto& [key, digest] : digests) {
    if (verifyJson.size() > 1) verifyJson += ",";
    verifyJson += "\"" + key + "\":\"" + digest + "\"";
  }
  verifyJson += "}";
  auto signature = talvenor::platform::signRSAWithSHA1(identity.privateKeyDER, bytesOf(verifyJson));
  if (!signature) return fail("cannot sign " + source);

  files().createDirectoryAtPath(talvenor::platform::stringByDeletingLastPathComponent(zipPath), true);
  files().removeItemAtPath(zipPath);
  ZipUtility zip(zipPath);
  bool written = zip.open() && zip.writeData(*config, "config.json");
  for (const auto& [name, bytes] : contents) written = written && zip.writeData(bytes, "js/" + name);
  written = written && zip.writeData(bytesOf(verifyJson), "js/verify.json") &&
            zip.writeData(*signature, "js/verify.signature");
  written = zip.close() && written;
  return written || fail("cannot write " + zipPath);
}

bool writeBundle(const std::string& source, const std::string& bundle, const SigningIdentity& identity) {
  if (!files().createDirectoryAtPath(bundle, true)) return fail("cannot make " + bundle);
  auto jssdk = files().contentsAtPath(join(source, "jssdk.js"));
  if (!jssdk) return fail("cannot read " + join(source, "jssdk.js"));
  return packPackage(source, {join(source, "js")}, join(bundle, "js.zip"), identity) &&
         (files().writeData(identity.certificateDER, join(bundle, "public_key.der"), true) ||
          fail("cannot write the certificate")) &&
         (files().writeData(*jssdk, join(bundle, "jssdk.js"), true) || fail("cannot write jssdk.js"));
}

// Every folder below `sources` becomes "<folder name>.zip" in `out`, its
// scripts laid over those of the built-in package at `bundleSource`.
bool writePeerPackages(const std::string& bundleSource, const std::string& sources, const std::string& out,
                       const SigningIdentity& identity) {
  files().removeItemAtPath(out);
  for (const std::string& name : files().contentsOfDirectoryAtPath(sources)) {
    const std::string source = join(sources, name);
    bool isFolder = false;
    if (!files().fileExistsAtPath(source, &isFolder) || !isFolder) continue;
    const std::vector<std::string> scripts = {join(bundleSource, "js"), join(source, "js")};
    if (!packPackage(source, scripts, join(out, name + ".zip"), identity)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* required : {"--keys", "--bundle-source", "--bundle-out", "--peer-source", "--peer-out"}) {
    if (!options.count(required)) {
      fail(std::string("missing ") + required);
      return 2;
    }
  }
  SigningIdentity identity;
  const bool done = loadOrMakeIdentity(options["--keys"], &identity) &&
                    writeBundle(options["--bundle-source"], options["--bundle-out"], identity) &&
                    writePeerPackages(options["--bundle-source"], options["--peer-source"], options["--peer-out"], identity);
  return done ? 0 : 1;
}
