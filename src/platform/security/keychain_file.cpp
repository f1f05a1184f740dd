#include "platform/security/keychain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/security/sealed_box.h"

namespace talvenor::platform {

namespace {

// Layout: "TVKC", a version byte, then the items: a 32-bit item count and
// per item a class byte and six length-prefixed fields (service, account,
// application tag, label, access group, data). Integers are big-endian.
// Version 2 (written) holds the items as one sealed box (sealed_box.h)
// whose associated data is the five header bytes; version 1 (read only,
// rewritten as version 2 on the next change) held them in the clear.
constexpr char kMagic[4] = {'T', 'V', 'K', 'C'};
constexpr std::uint8_t kPlainVersion = 1;
constexpr std::uint8_t kSealedVersion = 2;
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 1;
// Far above any real keychain; guards against reading a wrong huge file.
constexpr std::size_t kMaximumFileSize = 64u << 20;

void putUint32(Data& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

template <typename Bytes>
void putField(Data& out, const Bytes& field) {
  putUint32(out, static_cast<std::uint32_t>(field.size()));
  out.insert(out.end(), field.begin(), field.end());
}

Data header(std::uint8_t version) {
  Data out(std::begin(kMagic), std::end(kMagic));
  out.push_back(version);
  return out;
}

Data encodeItems(const std::vector<KeychainItem>& items) {
  Data out;
  putUint32(out, static_cast<std::uint32_t>(items.size()));
  for (const KeychainItem& item : items) {
    out.push_back(static_cast<std::uint8_t>(item.itemClass));
    putField(out, item.service);
    putField(out, item.account);
    putField(out, item.applicationTag);
    putField(out, item.label);
    putField(out, item.accessGroup);
    putField(out, item.data);
  }
  return out;
}

Data encode(const std::vector<KeychainItem>& items, const Data& key) {
  Data out = header(kSealedVersion);
  const Data box = sealBox(key, encodeItems(items), out);
  out.insert(out.end(), box.begin(), box.end());
  return out;
}

// Reads the encoding back, refusing anything that is not exactly it.
class Decoder final {
 public:
  explicit Decoder(const Data& bytes) : bytes_(bytes) {}

  bool decode(std::vector<KeychainItem>* items) {
    std::uint32_t count = 0;
    if (!readUint32(&count)) return false;
    std::vector<KeychainItem> decoded;
    for (std::uint32_t i = 0; i < count; ++i) {
      KeychainItem item;
      if (offset_ >= bytes_.size()) return false;
      const std::uint8_t itemClass = bytes_[offset_++];
      if (itemClass != static_cast<std::uint8_t>(KeychainItemClass::GenericPassword) &&
          itemClass != static_cast<std::uint8_t>(KeychainItemClass::Key)) {
        return false;
      }
      item.itemClass = static_cast<KeychainItemClass>(itemClass);
      if (!readField(&item.service) || !readField(&item.account) || !readField(&item.applicationTag) ||
          !readField(&item.label) || !readField(&item.accessGroup) || !readField(&item.data)) {
        return false;
      }
      decoded.push_back(std::move(item));
    }
    if (offset_ != bytes_.size()) return false;
    *items = std::move(decoded);
    return true;
  }

 private:
  bool readUint32(std::uint32_t* value) {
    if (bytes_.size() - offset_ < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value = *value << 8 | bytes_[offset_++];
    return true;
  }

  template <typename Bytes>
  bool readField(Bytes* field) {
    std::uint32_t length = 0;
    if (!readUint32(&length) || bytes_.size() - offset_ < length) return false;
    field->assign(bytes_.begin() + static_cast<long>(offset_), bytes_.begin() + static_cast<long>(offset_ + length));
    offset_ += length;
    return true;
  }

  const Data& bytes_;
  std::size_t offset_ = 0;
};

// Reads a file of either version, refusing anything else.
bool decodeFile(const Data& bytes, const Data& key, std::vector<KeychainItem>* items) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
  const std::uint8_t version = bytes[sizeof(kMagic)];
  const Data body(bytes.begin() + kHeaderSize, bytes.end());
  if (version == kPlainVersion) return Decoder(body).decode(items);
  if (version != kSealedVersion) return false;
  const auto opened = openBox(key, body, header(kSealedVersion));
  return opened && Decoder(*opened).decode(items);
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, answering whether the close succeeded.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool readAll(int fd, Data* out) {
  std::uint8_t buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out->insert(out->end(), buffer, buffer + got);
    if (out->size() > kMaximumFileSize) return false;
  }
}

bool writeAll(int fd, const Data& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

OSStatus readKeychainFile(const std::string& path, const Data& key, std::vector<KeychainItem>* items) {
  items->clear();
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? errSecSuccess : errSecIO;
  Data bytes;
  if (!readAll(file.get(), &bytes)) return bytes.size() > kMaximumFileSize ? errSecDecode : errSecIO;
  return decodeFile(bytes, key, items) ? errSecSuccess : errSecDecode;
}

OSStatus writeKeychainFile(const std::string& path, const Data& key, const std::vector<KeychainItem>& items) {
  const Data bytes = encode(items, key);
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path() && !std::filesystem::exists(target.parent_path(), error)) {
    // A folder made for the keychain is its owner's alone too.
    std::filesystem::create_directories(target.parent_path(), error);
    if (!error) std::filesystem::permissions(target.parent_path(), std::filesystem::perms::owner_all, error);
  }
  if (error) return errSecIO;

  // mkostemp makes the file owner-only (0600) from the start, so the
  // secrets are never readable by others, whatever the umask.
  std::string temporary = path + ".XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return errSecIO;
  const bool written = ::fchmod(file.get(), S_IRUSR | S_IWUSR) == 0 && writeAll(file.get(), bytes) &&
                       ::fsync(file.get()) == 0 && file.close();
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return errSecIO;
  }
  return errSecSuccess;
}

}  // namespace talvenor::platform
