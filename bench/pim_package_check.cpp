// Checking a 2 MB script package folder the way the updater does (the
// signature over "verify.json" with the certificate's key, then the SHA-1
// of every listed file, read from disk), against the same verification and
// digests made directly with the platform's security calls: once reading
// the same files from the folder each round, as the check must, and once on
// the bytes already in memory. The first pair shows the check's own cost
// (parsing "verify.json", the names, loading the certificate); the second
// adds the cost of reading the files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/security/certificate.h"
#include "platform/security/digest.h"
#include "platform/security/signing.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/IVSDKUpdateVerify.h"
#include "support/temporary_sandbox.h"

namespace {

namespace platform = talvenor::platform;

constexpr int kFiles = 16;
// Each of the 16 scripts holds (2 << 20) / 16 = 131072 bytes, so a round covers 2 MB of script
// data.
constexpr std::size_t kFileBytes = (2u << 20) / kFiles;

// The package as written to disk, plus in-memory copies of the script bytes, "verify.json" and its
// signature, so the direct benchmarks can skip the folder.
struct Package {
  std::string folder;
  platform::SigningIdentity identity;
  std::vector<std::string> scriptPaths;
  std::vector<platform::Data> scripts;
  platform::Data verifyJson;
  platform::Data signature;
};

const Package& package() {
  // Built once, on first use, by a static initializer and never freed, so every benchmark checks
  // the same folder and key.
  static const Package* made = [] {
    auto* p = new Package;
    const auto sandbox = talvenor::bench::enterTemporarySandbox();
    p->folder = sandbox->caches() + "/js";
    platform::FileManager& files = platform::FileManager::defaultManager();
    files.createDirectoryAtPath(p->folder, true);
    // A fresh 2048-bit self-signed RSA identity is made each time the program starts.
    p->identity = *platform::makeSelfSignedRSAIdentity(2048, "Packages");
    const std::string certificate = sandbox->home() + "/public_key.der";
    files.writeData(p->identity.certificateDER, certificate, true);
    // Points the cryptor's certificate variable at the DER file just written, replacing any
    // earlier value, so the updater's check loads this key.
    setenv(talvenor::IVSDKRSACryptor::kCertificateVariable, certificate.c_str(), 1);
    std::string json = "{";
    for (int i = 0; i < kFiles; ++i) {
      platform::Data script(kFileBytes);
      // Script i cycles through the lowercase letters starting at 'a' + i, so no two scripts have
      // the same bytes.
      for (std::size_t j = 0; j < script.size(); ++j) script[j] = static_cast<std::uint8_t>('a' + (i + j) % 26);
      // The first file is "init", the rest "part1" to "part15"; the JSON key is the name with
      // "_js", e.g. "part3_js".
      const std::string name = i == 0 ? "init" : "part" + std::to_string(i);
      p->scriptPaths.push_back(p->folder + "/" + name + ".js");
      files.writeData(script, p->scriptPaths.back(), true);
      // Each entry after the first is preceded by a comma, giving
      // {"init_js":"<hex>","part1_js":"<hex>",...} with lower-case SHA-1 hex digests.
      json += std::string(i == 0 ? "" : ",") + "\"" + name + "_js\":\"" +
              platform::digestHex(platform::DigestAlgorithm::SHA1, script, platform::HexCase::Lower) + "\"";
      p->scripts.push_back(std::move(script));
    }
    json += "}";
    p->verifyJson.assign(json.begin(), json.end());
    // The signature covers exactly the bytes written to "verify.json", signed with RSA and SHA-1.
    p->signature = *platform::signRSAWithSHA1(p->identity.privateKeyDER, p->verifyJson);
    files.writeData(p->verifyJson, p->folder + "/verify.json", true);
    files.writeData(p->signature, p->folder + "/verify.signature", true);
    return p;
  }();
  return *made;
}

void BM_FolderCheck(benchmark::State& state) {
  const Package& p = package();
  for (auto _ : state) {
    if (!talvenor::IVSDKUpdateVerify::isNativeResourceFileValid(p.folder)) state.SkipWithError("the check failed");
  }
  // Counts 16 × 131072 bytes per iteration; the signature files are not counted.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFiles * kFileBytes));
}
BENCHMARK(BM_FolderCheck)->Unit(benchmark::kMillisecond);

void BM_DirectSecurityCalls(benchmark::State& state) {
  const Package& p = package();
  // The certificate is parsed once, outside the timed loop, which the folder check cannot do.
  auto key = platform::Certificate::createWithData(p.identity.certificateDER)->publicKey();
  for (auto _ : state) {
    // Once verification fails, && skips the remaining digests, and the digests are only checked
    // for being non-empty.
    bool valid = key->verify(platform::DigestAlgorithm::SHA1, p.verifyJson, p.signature);
    for (const platform::Data& script : p.scripts) {
      valid = valid && !platform::digestHex(platform::DigestAlgorithm::SHA1, script, platform::HexCase::Lower).empty();
    }
    if (!valid) state.SkipWithError("the verification failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFiles * kFileBytes));
}
BENCHMARK(BM_DirectSecurityCalls)->Unit(benchmark::kMillisecond);

void BM_DirectSecurityCallsReadingTheFiles(benchmark::State& state) {
  const Package& p = package();
  platform::FileManager& files = platform::FileManager::defaultManager();
  auto key = platform::Certificate::createWithData(p.identity.certificateDER)->publicKey();
  for (auto _ : state) {
    // Both files are read again every round; if either is missing, valid is false and the key is
    // never used.
    auto verifyJson = files.contentsAtPath(p.folder + "/verify.json");
    auto signature = files.contentsAtPath(p.folder + "/verify.signature");
    bool valid = verifyJson && signature && key->verify(platform::DigestAlgorithm::SHA1, *verifyJson, *signature);
    // Walks the script paths in the order they were written, reading each file from disk before
    // digesting it.
    for (const std::string& path : p.scriptPaths) {
      auto script = files.contentsAtPath(path);
      valid = valid && script &&
              !platform::digestHex(platform::DigestAlgorithm::SHA1, *script, platform::HexCase::Lower).empty();
    }
    if (!valid) state.SkipWithError("the verification failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFiles * kFileBytes));
}
BENCHMARK(BM_DirectSecurityCallsReadingTheFiles)->Unit(benchmark::kMillisecond);

}  // namespace
