/*
 * Drives Keychain through add, copyMatching, copyAllMatching, update and deleteItems against a
 * file in a fresh temporary folder, then checks what lands on disk: permissions, encipherment, and
 * how foreign, truncated or altered files are reported. The fixture puts the path under folders
 * that do not exist yet, so the keychain must create them. The ScopedSandbox member supplies the
 * home where the device key is kept, and tests that pass a key explicitly or set
 * kKeychainKeyVariable show how the key is chosen and what it takes to read a file back.
 */
#include "platform/security/keychain.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/sandbox.h"
#include "platform/security/keychain_key.h"
#include "platform/security/test_bytes.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

using testing_support::bytesOfText;

// Each test gets a fresh folder; the keychain file lies in a subfolder that
// does not exist yet. The device key lies in the test's own sandbox.
class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "keychain-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards; a
    // null return stops the test before any path is used.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // Library and Keychains are not created here; Keychain must make them on first write.
    path_ = (folder_ / "Library" / "Keychains" / "keychain.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Sets only service, account and data, so class, label and group keep their defaults.
  static KeychainItem password(const char* service, const char* account, const char* secret) {
    KeychainItem item;
    item.service = service;
    item.account = account;
    item.data = bytesOfText(secret);
    return item;
  }
  // Attributes left unset do not narrow the match, as QueriesMatchOnTheAttributesTheySet shows.
  static KeychainQuery byServiceAndAccount(const char* service, const char* account) {
    KeychainQuery query;
    query.service = service;
    query.account = account;
    return query;
  }
  // Reads the whole file as raw bytes for snapshots and plaintext searches.
  Data fileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  unsigned fileMode() const {
    struct stat info {};
    EXPECT_EQ(::stat(path_.c_str(), &info), 0);
    // The 07777 mask drops the file-type bits, so 0600 means owner read and write and nothing
    // else.
    return info.st_mode & 07777;
  }

  // Used to show that no secret or name appears in plain text anywhere in the stored file.
  static bool contains(const Data& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  }
  static unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  // trunc replaces the old content entirely, so the file holds exactly these bytes.
  void writeFile(const Data& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Built with each test, so deviceKeyPath and keychainFolder resolve inside a home of this test's
  // own.
  talvenor::testing::ScopedSandbox sandbox_;
  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(KeychainTest, AddFindUpdateDelete) {
  Keychain keychain(path_);
  KeychainItem found;
  // Looking up on a keychain whose file does not exist yet answers not found, not an error.
  EXPECT_EQ(keychain.copyMatching(byServiceAndAccount("example.test", "alice"), &found), errSecItemNotFound);

  ASSERT_EQ(keychain.add(password("example.test", "alice", "first")), errSecSuccess);
  ASSERT_EQ(keychain.add(password("example.test", "bob", "second")), errSecSuccess);
  // The same service and account make a duplicate even with different data.
  EXPECT_EQ(keychain.add(password("example.test", "alice", "again")), errSecDuplicateItem);

  ASSERT_EQ(keychain.copyMatching(byServiceAndAccount("example.test", "alice"), &found), errSecSuccess);
  EXPECT_EQ(found.data, bytesOfText("first"));

  KeychainChanges changes;
  changes.data = bytesOfText("changed");
  changes.label = "Alice at example.test";
  ASSERT_EQ(keychain.update(byServiceAndAccount("example.test", "alice"), changes), errSecSuccess);
  ASSERT_EQ(keychain.copyMatching(byServiceAndAccount("example.test", "alice"), &found), errSecSuccess);
  EXPECT_EQ(found.data, bytesOfText("changed"));
  EXPECT_EQ(found.label, "Alice at example.test");
  // An update whose query matches nothing reports not found.
  EXPECT_EQ(keychain.update(byServiceAndAccount("example.test", "carol"), changes), errSecItemNotFound);

  ASSERT_EQ(keychain.deleteItems(byServiceAndAccount("example.test", "alice")), errSecSuccess);
  EXPECT_EQ(keychain.copyMatching(byServiceAndAccount("example.test", "alice"), &found), errSecItemNotFound);
  // A second delete of the same item finds nothing.
  EXPECT_EQ(keychain.deleteItems(byServiceAndAccount("example.test", "alice")), errSecItemNotFound);
  // Deleting one account leaves the other.
  EXPECT_EQ(keychain.copyMatching(byServiceAndAccount("example.test", "bob"), &found), errSecSuccess);
}

TEST_F(KeychainTest, ItemsSurviveReopening) {
  KeychainItem stored = password("svc", "acct", "");
  stored.data = Data{0, 1, 2, 0, 255};  // secrets are bytes, zeros included
  stored.label = "label";
  stored.accessGroup = "group.quillbarn";
  {
    Keychain keychain(path_);
    ASSERT_EQ(keychain.add(stored), errSecSuccess);
    ASSERT_EQ(keychain.add(password("svc", "other", "x")), errSecSuccess);
  }
  // The first Keychain went out of scope above, so everything here must be read back from disk.
  Keychain reopened(path_);
  KeychainItem found;
  ASSERT_EQ(reopened.copyMatching(byServiceAndAccount("svc", "acct"), &found), errSecSuccess);
  // Every attribute, label and access group included, must come back unchanged.
  EXPECT_EQ(found, stored);
  std::vector<KeychainItem> all;
  KeychainQuery everyPassword;
  // A default query matches both passwords, returned in the order acct, other.
  ASSERT_EQ(reopened.copyAllMatching(everyPassword, &all), errSecSuccess);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].account, "acct");
  EXPECT_EQ(all[1].account, "other");
}

TEST_F(KeychainTest, FileIsOwnerOnlyWhateverTheUmask) {
  // With umask cleared nothing masks the mode, so 0600 must come from the keychain itself; umask
  // is restored before any assertion can end the test.
  const mode_t previous = ::umask(0);
  Keychain keychain(path_);
  const OSStatus added = keychain.add(password("svc", "acct", "secret"));
  ::umask(previous);
  ASSERT_EQ(added, errSecSuccess);
  EXPECT_EQ(fileMode(), 0600u);
  KeychainChanges changes;
  changes.data = bytesOfText("new secret");
  ASSERT_EQ(keychain.update(byServiceAndAccount("svc", "acct"), changes), errSecSuccess);
  // Rewriting on update must keep 0600.
  EXPECT_EQ(fileMode(), 0600u);
  // The folder made for it is owner-only too.
  struct stat folder {};
  ASSERT_EQ(::stat(std::filesystem::path(path_).parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path_).parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(KeychainTest, QueriesMatchOnTheAttributesTheySet) {
  Keychain keychain(path_);
  KeychainItem labelled = password("svc", "a", "1");
  labelled.label = "wanted";
  ASSERT_EQ(keychain.add(labelled), errSecSuccess);
  ASSERT_EQ(keychain.add(password("svc", "b", "2")), errSecSuccess);
  KeychainItem key;
  key.itemClass = KeychainItemClass::Key;
  key.applicationTag = bytesOfText("com.quillbarn.app.publicKey");
  key.data = bytesOfText("key bytes");
  ASSERT_EQ(keychain.add(key), errSecSuccess);

  // A query setting only a label matches the single labelled item.
  KeychainQuery byLabel;
  byLabel.label = "wanted";
  KeychainItem found;
  ASSERT_EQ(keychain.copyMatching(byLabel, &found), errSecSuccess);
  EXPECT_EQ(found.account, "a");

  // The class is always part of a query: passwords never answer for keys.
  KeychainQuery keyQuery;
  keyQuery.itemClass = KeychainItemClass::Key;
  keyQuery.applicationTag = bytesOfText("com.quillbarn.app.publicKey");
  ASSERT_EQ(keychain.copyMatching(keyQuery, &found), errSecSuccess);
  EXPECT_EQ(found.data, bytesOfText("key bytes"));
  std::vector<KeychainItem> passwords;
  ASSERT_EQ(keychain.copyAllMatching(KeychainQuery{}, &passwords), errSecSuccess);
  EXPECT_EQ(passwords.size(), 2u);

  // The same service and account in another access group is another item.
  KeychainItem grouped = password("svc", "a", "3");
  grouped.accessGroup = "group.other";
  // Succeeds rather than answering errSecDuplicateItem.
  EXPECT_EQ(keychain.add(grouped), errSecSuccess);
}

TEST_F(KeychainTest, UpdateThatWouldCollideChangesNothing) {
  Keychain keychain(path_);
  ASSERT_EQ(keychain.add(password("svc", "a", "1")), errSecSuccess);
  ASSERT_EQ(keychain.add(password("svc", "b", "2")), errSecSuccess);
  // Snapshot so the test can show the refused update wrote nothing.
  const Data before = fileBytes();
  KeychainChanges renameToA;
  renameToA.account = "a";
  // Renaming b's account to a would leave two items with the same service and account.
  EXPECT_EQ(keychain.update(byServiceAndAccount("svc", "b"), renameToA), errSecDuplicateItem);
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(KeychainTest, ForeignFileIsReportedAndLeftAlone) {
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  {
    std::ofstream out(path_, std::ios::binary);
    out << "not a keychain";
  }
  const Data before = fileBytes();
  Keychain keychain(path_);
  KeychainItem found;
  // Every operation answers errSecDecode rather than replacing an unreadable file.
  EXPECT_EQ(keychain.add(password("svc", "a", "1")), errSecDecode);
  EXPECT_EQ(keychain.copyMatching(byServiceAndAccount("svc", "a"), &found), errSecDecode);
  EXPECT_EQ(keychain.deleteItems(KeychainQuery{}), errSecDecode);
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(KeychainTest, TruncatedFileIsReported) {
  {
    Keychain keychain(path_);
    ASSERT_EQ(keychain.add(password("svc", "a", "secret")), errSecSuccess);
  }
  Data bytes = fileBytes();
  // Dropping only the last byte must be enough to make the file unreadable.
  bytes.pop_back();
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Keychain keychain(path_);
  KeychainItem found;
  EXPECT_EQ(keychain.copyMatching(byServiceAndAccount("svc", "a"), &found), errSecDecode);
}

TEST_F(KeychainTest, UnwritableLocationIsAnError) {
  // A file stands where the keychain's folder should be.
  std::ofstream(folder_ / "Library") << "in the way";
  Keychain keychain(path_);
  // The folder cannot be created, which is reported as errSecIO.
  EXPECT_EQ(keychain.add(password("svc", "a", "1")), errSecIO);
}

TEST_F(KeychainTest, SecretsAndNamesAreEncipheredWithTheDeviceKey) {
  Keychain keychain(path_);
  ASSERT_EQ(keychain.add(password("login.service", "alice@example.test", "correct horse")), errSecSuccess);
  const Data stored = fileBytes();
  // Neither the secret nor the service and account names appear in the stored bytes.
  EXPECT_FALSE(contains(stored, "correct horse"));
  EXPECT_FALSE(contains(stored, "alice@example.test"));
  EXPECT_FALSE(contains(stored, "login.service"));

  // The device key was made once, owner-only, outside the application's folders.
  const std::string keyPath = deviceKeyPath();
  EXPECT_EQ(keyPath, sandbox_.home() + "/Keychains/device.key");
  EXPECT_EQ(modeOf(keyPath), 0600u);
  EXPECT_EQ(modeOf(keychainFolder()), 0700u);
  // The device key file holds exactly 32 bytes.
  EXPECT_EQ(std::filesystem::file_size(keyPath), 32u);
  Data key;
  ASSERT_EQ(deviceKeychainKey(&key), errSecSuccess);
  // The key from deviceKeychainKey reads the file, so the default constructor used that same key.
  Keychain sameKey(path_, key);
  KeychainItem found;
  ASSERT_EQ(sameKey.copyMatching(byServiceAndAccount("login.service", "alice@example.test"), &found), errSecSuccess);
  EXPECT_EQ(found.data, bytesOfText("correct horse"));
}

TEST_F(KeychainTest, AnotherKeyOrAnAlteredFileReadsAsUndecodable) {
  {
    Keychain keychain(path_);
    ASSERT_EQ(keychain.add(password("svc", "a", "secret")), errSecSuccess);
  }
  const Data before = fileBytes();
  // A well-formed 32-byte key that is not the one used cannot read the file, and add refuses to
  // overwrite it.
  Keychain otherKey(path_, Data(32, 7));
  KeychainItem found;
  EXPECT_EQ(otherKey.copyMatching(byServiceAndAccount("svc", "a"), &found), errSecDecode);
  EXPECT_EQ(otherKey.add(password("svc", "b", "x")), errSecDecode);
  EXPECT_EQ(fileBytes(), before);

  // One flipped bit near the start, in the middle and in the last byte must each be detected.
  for (std::size_t at : {std::size_t{4}, std::size_t{10}, before.size() / 2, before.size() - 1}) {
    Data altered = before;
    altered[at] ^= 0x01;
    writeFile(altered);
    Keychain keychain(path_);
    EXPECT_EQ(keychain.copyMatching(byServiceAndAccount("svc", "a"), &found), errSecDecode) << "byte " << at;
  }
  // A 31-byte key is errSecParam, apart from the errSecDecode a wrong key of the right length
  // gives.
  EXPECT_EQ(Keychain(path_, Data(31, 1)).copyMatching(KeychainQuery{}, &found), errSecParam);
}

TEST_F(KeychainTest, TheSettingGivesTheKeyAndAMalformedOneIsRefused) {
  // 64 hex digits give a 32-byte key of 0xaa bytes, the same key passed explicitly below.
  const std::string hex(64, 'a');
  ::setenv(kKeychainKeyVariable, hex.c_str(), 1);
  {
    Keychain keychain(path_);
    EXPECT_EQ(keychain.add(password("svc", "a", "secret")), errSecSuccess);
  }
  KeychainItem found;
  EXPECT_EQ(Keychain(path_, Data(32, 0xaa)).copyMatching(byServiceAndAccount("svc", "a"), &found), errSecSuccess);
  // No device key file is made while the variable supplies the key.
  EXPECT_FALSE(std::filesystem::exists(deviceKeyPath()));
  // Too short, a non-hex digit, and empty each give errSecParam instead of falling back to the
  // device key.
  for (const char* malformed : {"aa", "zz00000000000000000000000000000000000000000000000000000000000000", ""}) {
    ::setenv(kKeychainKeyVariable, malformed, 1);
    EXPECT_EQ(Keychain(path_).copyMatching(byServiceAndAccount("svc", "a"), &found), errSecParam) << malformed;
  }
  ::unsetenv(kKeychainKeyVariable);
  // The failed attempts did not create a device key either.
  EXPECT_FALSE(std::filesystem::exists(deviceKeyPath()));
}

TEST_F(KeychainTest, APlainFileOfTheFirstVersionIsReadAndRewrittenEnciphered) {
  // "TVKC", version 1, one generic password: service "s", account "a",
  // no tag, label or group, data "old secret".
  Data plain = {'T', 'V', 'K', 'C', 1, 0, 0, 0, 1, 1};
  // Each field is a 4-byte big-endian length followed by its bytes, so "s" becomes 00 00 00 01
  // then s.
  auto field = [&](const std::string& text) {
    for (int shift = 24; shift >= 0; shift -= 8) plain.push_back(static_cast<std::uint8_t>(text.size() >> shift));
    plain.insert(plain.end(), text.begin(), text.end());
  };
  for (const char* text : {"s", "a", "", "", "", "old secret"}) field(text);
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  writeFile(plain);
  Keychain keychain(path_);
  KeychainItem found;
  ASSERT_EQ(keychain.copyMatching(byServiceAndAccount("s", "a"), &found), errSecSuccess);
  EXPECT_EQ(found.data, bytesOfText("old secret"));
  // The first write rewrites the whole file enciphered, so the old secret no longer shows in plain
  // text yet still reads back.
  ASSERT_EQ(keychain.add(password("s", "b", "new")), errSecSuccess);
  EXPECT_FALSE(contains(fileBytes(), "old secret"));
  ASSERT_EQ(keychain.copyMatching(byServiceAndAccount("s", "a"), &found), errSecSuccess);
  EXPECT_EQ(found.data, bytesOfText("old secret"));
}

TEST(KeychainPlace, TheDeviceKeyLiesOutsideTheApplicationFoldersAndTheKeychainInLibrary) {
  talvenor::testing::ScopedSandbox sandbox;
  // The device key sits directly under the home, while the application keychain lies in
  // Library/Keychains.
  EXPECT_EQ(deviceKeyPath(), sandbox.home() + "/Keychains/device.key");
  EXPECT_EQ(applicationKeychainPath(), sandbox.home() + "/Library/Keychains/application.keychain");
}

}  // namespace
}  // namespace talvenor::platform
