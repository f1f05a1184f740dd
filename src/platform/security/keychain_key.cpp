/*
 * Supplies the keychain's 32-byte key: deviceKeychainKey prefers the hexadecimal setting and
 * otherwise reads, or on first use creates, a random key file in an owner-only folder. Creation
 * goes through O_EXCL under a process-wide mutex, and readKeyFile insists on exactly
 * kSealedBoxKeySize bytes.
 */
#include "platform/security/keychain_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/foundation/sandbox.h"
#include "platform/security/random.h"
#include "platform/security/sealed_box.h"

namespace talvenor::platform {

std::optional<Data> keychainKeyFromSetting(std::string_view text) {
  if (text.size() != kSealedBoxKeySize * 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Data key;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example the digits 'a' and '7' give 10 << 4 | 7, the byte 0xA7 (167).
    key.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return key;
}

namespace {

OSStatus readKeyFile(int fd, Data* key) {
  // One byte of room beyond a key lets an overlong file be told apart: 33 bytes read give a total
  // of 33 and errSecDecode, as do 31.
  std::uint8_t buffer[kSealedBoxKeySize + 1];
  std::size_t total = 0;
  while (total < sizeof(buffer)) {
    const ssize_t got = ::read(fd, buffer + total, sizeof(buffer) - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errSecIO;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  if (total != kSealedBoxKeySize) return errSecDecode;
  key->assign(buffer, buffer + total);
  return errSecSuccess;
}

// Makes the key file with fresh bytes; EEXIST when another made it first.
OSStatus makeKeyFile(const std::string& path, Data* key) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return errSecIO;
  const Data fresh = randomBytes(kSealedBoxKeySize);
  // fchmod sets 0600 even if the umask narrowed the open mode; a short write counts as failure and
  // the half-made file is removed.
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                 ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(path.c_str());
    return errSecIO;
  }
  *key = fresh;
  return errSecSuccess;
}

}  // namespace

std::string keychainFolder() { return homeDirectory() + "/Keychains"; }

std::string deviceKeyPath() { return keychainFolder() + "/device.key"; }

OSStatus deviceKeychainKey(Data* key) {
  if (const char* setting = std::getenv(kKeychainKeyVariable)) {
    const auto parsed = keychainKeyFromSetting(setting);
    if (!parsed) return errSecParam;
    *key = *parsed;
    return errSecSuccess;
  }
  // Serializes first-use creation within the process, so two threads cannot both find no file and
  // write different keys.
  static std::mutex making;
  std::lock_guard<std::mutex> guard(making);
  const std::string folder = keychainFolder();
  // An existing folder is accepted with its current mode.
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return errSecIO;
  const std::string path = deviceKeyPath();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? makeKeyFile(path, key) : errSecIO;
  const OSStatus status = readKeyFile(fd, key);
  ::close(fd);
  return status;
}

}  // namespace talvenor::platform
