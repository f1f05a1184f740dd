#include "script_package_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "codec/zip/zip_utility.h"
#include "platform/foundation/file_manager.h"
#include "platform/security/digest.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor::testing {

namespace {

platform::FileManager& files() { return platform::FileManager::defaultManager(); }

// Copies each char as one byte and back, with no text encoding applied.
platform::Data bytesOf(const std::string& text) { return platform::Data(text.begin(), text.end()); }

std::string textOf(const platform::Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

// kShare adds to the object kInit creates, so init.js has to run first for shareMessageToPim to be
// defined.
constexpr const char* kInit = "var iravezi = { share: {} };\n";
constexpr const char* kShare = "iravezi.share.shareMessageToPim = function (r) { return nativeApi.openURL(r); };\n";

}  // namespace

// Returns the first match; a missing entry and an empty one both give "".
std::string ScriptPackage::get(const std::string& name) const {
  for (const auto& [entry, content] : entries) {
    if (entry == name) return content;
  }
  return {};
}

// An existing entry keeps its place, so the zip order is unchanged; a new name goes to the end.
void ScriptPackage::set(const std::string& name, std::string content) {
  for (auto& [entry, existing] : entries) {
    if (entry == name) {
      existing = std::move(content);
      return;
    }
  }
  entries.emplace_back(name, std::move(content));
}

// Drops every entry with the name; an unknown name changes nothing.
void ScriptPackage::remove(const std::string& name) {
  std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
}

// The signature covers these exact verifyJson bytes and is stored as raw bytes in a string.
// Changing a script afterwards leaves its listed hash out of date.
void ScriptPackage::sign(const std::string& verifyJson, const platform::SigningIdentity& identity) {
  set("js/verify.json", verifyJson);
  set("js/verify.signature",
      textOf(*platform::signRSAWithSHA1(identity.privateKeyDER, platform::bytesOf(verifyJson))));
}

// ZipUtility writes to a file, so the zip goes to a unique temporary path that is read back and
// removed. Each call stays left of &&, so every entry is still tried after a failure, and one
// expectation reports it. An unreadable file gives "".
std::string ScriptPackage::zip() const {
  const std::string path = files().uniqueTemporaryPath() + ".zip";
  ZipUtility archive(path);
  bool written = archive.open();
  for (const auto& [name, content] : entries) written = archive.writeData(bytesOf(content), name) && written;
  written = archive.close() && written;
  EXPECT_TRUE(written) << "packing the test package";
  const auto bytes = files().contentsAtPath(path);
  files().removeItemAtPath(path);
  return bytes ? textOf(*bytes) : std::string();
}

namespace {

// Little-endian: 0x1234 becomes 0x34 then 0x12.
void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The zip reader's mark of a link entry (with the entry stored).
constexpr std::uint32_t kLinkAttributes = 0x4000;

}  // namespace

// Each entry's local header, name and unpacked content go out at once. Its central directory
// record is gathered separately and appended after all entries, then the end record. Stored data
// makes both sizes equal, and link entries differ only in their external attributes.
std::string ScriptPackage::zipWithLinks(const std::set<std::string>& links) const {
  std::string out;
  std::string directory;
  for (const auto& [name, content] : entries) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    const auto size = static_cast<std::uint32_t>(content.size());
    // Taken before the header is written, so the directory record points at this entry's start.
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    for (std::uint32_t field : {10u, 0u, 0u, 0u, 0x21u}) put16(out, field);  // version, flags, stored, time, date
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
    out += name + content;

    put32(directory, 0x02014b50);
    for (std::uint32_t field : {0x031Eu, 10u, 0u, 0u, 0u, 0x21u}) put16(directory, field);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(name.size()));
    for (std::uint32_t field : {0u, 0u, 0u, 0u}) put16(directory, field);  // extra, comment, disk, internal
    put32(directory, links.count(name) ? kLinkAttributes : 0);
    put32(directory, offset);
    directory += name;
  }
  // Measured before the directory is appended, so it is where the directory begins.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  // End record: both disk numbers 0, the entry count twice, then the directory's size and offset
  // and an empty comment. The counts are 16-bit.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

// The identity is generated on the first call and reused for the rest of the process.
const platform::SigningIdentity& packageIdentity() {
  static const platform::SigningIdentity identity = *platform::makeSelfSignedRSAIdentity(2048, "Packages");
  return identity;
}

const platform::SigningIdentity& otherIdentity() {
  static const platform::SigningIdentity identity = *platform::makeSelfSignedRSAIdentity(2048, "Someone else");
  return identity;
}

const platform::SigningIdentity& lowExponentIdentity() {
  static const platform::SigningIdentity identity = *platform::makeSelfSignedRSAIdentity(2048, "Exponent 3", 3);
  return identity;
}

std::string sha1Hex(const std::string& bytes) {
  return platform::digestHex(platform::DigestAlgorithm::SHA1, platform::bytesOf(bytes), platform::HexCase::Lower);
}

// Lists the js/ entries except js/verify.*, in entry order. Each key drops "js/" and turns the
// last dot into an underscore, so "js/init.js" becomes "init_js" with its content's SHA-1.
std::string verifyJsonOf(const ScriptPackage& package) {
  std::string json;
  for (const auto& [name, content] : package.entries) {
    if (name.rfind("js/", 0) != 0 || name.rfind("js/verify.", 0) == 0) continue;
    std::string key = name.substr(3);
    key[key.rfind('.')] = '_';
    json += (json.empty() ? "{" : ",") + ("\"" + key + "\":\"" + sha1Hex(content) + "\"");
  }
  return json + "}";
}

// The version goes into both config copies and a comment in init.js, so different versions differ
// in their hashes. verifyJsonOf runs before the verify entries exist, so it lists config_json,
// init_js and share_js.
ScriptPackage signedPackage(int version, const platform::SigningIdentity& identity) {
  ScriptPackage package;
  const std::string config = "{\"version\": " + std::to_string(version) + ", \"frequency\": 45}";
  package.set("config.json", config);
  package.set("js/config.json", config);
  package.set("js/init.js", kInit + std::string("// version ") + std::to_string(version) + "\n");
  package.set("js/share.js", kShare);
  package.sign(verifyJsonOf(package), identity);
  return package;
}

// The server's origin becomes the package host, so the updater's requests reach this test's knobs.
void ScriptPackageTest::SetUp() {
  std::string error;
  server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
  ASSERT_TRUE(server_) << error;
  environment_.set(PeerHosts::kPimPackageHostVariable, server_->origin());
  // The bundle's certificate, unless a test names its own.
  environment_.set(IVSDKRSACryptor::kCertificateVariable, "");
}

void ScriptPackageTest::TearDown() {
  if (server_) server_->stop();
}

// Writes the certificate into the sandbox home, replacing any earlier one, and points the
// certificate variable at it.
void ScriptPackageTest::useCertificateOf(const platform::SigningIdentity& identity) {
  certificatePath_ = sandbox_.home() + "/package_certificate.der";
  ASSERT_TRUE(files().writeData(identity.certificateDER, certificatePath_, true));
  environment_.set(IVSDKRSACryptor::kCertificateVariable, certificatePath_);
}

// Any GET whose path starts with /pub/check_bizup gets the text with this status.
void ScriptPackageTest::answerChecksWith(const std::string& text, int status) {
  peers::Knob knob;
  knob.method = "GET";
  knob.pathPrefix = "/pub/check_bizup";
  knob.reply = peers::CannedReply{status, "text/html; charset=utf-8", text};
  server_->knobs().add(knob);
}

// Version 3 at "/pkg/v3.zip" gives {"type":1,"version":3,"url":"<origin>/pkg/v3.zip"}.
std::string ScriptPackageTest::offerText(int version, const std::string& path) const {
  return "{\"type\":1,\"version\":" + std::to_string(version) + ",\"url\":\"" + server_->origin() + path + "\"}";
}

void ScriptPackageTest::serve(const std::string& path, std::string body, int status) {
  peers::Knob knob;
  knob.method = "GET";
  knob.pathPrefix = path;
  knob.reply = peers::CannedReply{status, "application/zip", std::move(body)};
  server_->knobs().add(knob);
}

void ScriptPackageTest::offer(const ScriptPackage& package, int version) {
  const std::string path = "/pkg/v" + std::to_string(version) + ".zip";
  answerChecksWith(offerText(version, path));
  serve(path, package.zip());
}

std::map<std::string, std::string> ScriptPackageTest::installedSnapshot() const {
  std::map<std::string, std::string> snapshot;
  for (const std::string& name : files().subpathsAtPath(finalFolder())) {
    const auto bytes = files().contentsAtPath(finalFolder() + "/" + name);
    snapshot[name] = bytes ? sha1Hex(textOf(*bytes)) : "(folder)";
  }
  const auto config = files().contentsAtPath(sandbox_.caches() + "/config.json");
  snapshot["../config.json"] = config ? sha1Hex(textOf(*config)) : "(none)";
  return snapshot;
}

std::vector<std::string> ScriptPackageTest::installedNames() const {
  return files().contentsOfDirectoryAtPath(finalFolder());
}

// Keeps only names that start with a dot.
std::vector<std::string> ScriptPackageTest::leftovers() const {
  std::vector<std::string> names = files().contentsOfDirectoryAtPath(sandbox_.caches());
  std::erase_if(names, [](const std::string& name) { return name.empty() || name[0] != '.'; });
  return names;
}

}  // namespace talvenor::testing
