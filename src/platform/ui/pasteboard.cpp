/*
 * Each pasteboard is a property-list file in the device folder, named from an escaped form of the
 * pasteboard's name. A Pasteboard object holds only its name and path: every query reads and
 * checks the whole file, and every change reads the record, alters it and writes the whole record
 * back. Reading rebuilds a fresh record that keeps only the persistent flag and data-valued items,
 * so anything else the file held is dropped on the next write.
 */
#include "platform/ui/pasteboard.h"

#include <sys/stat.h>

#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/device_folder.h"

namespace talvenor::platform {

namespace {

// The keys of a pasteboard file's record.
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kPersistentKey = "persistent";
constexpr std::string_view kItemsKey = "items";

// Letters, digits, ".", "-" and "_" stand as they are; every other byte
// becomes "%XX", so no name can reach outside the folder or clash with
// another name's file.
std::string fileNameForPasteboard(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string file = "pasteboard-";
  for (unsigned char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (plain) {
      file += static_cast<char>(c);
    } else {
      file += '%';
      // For example "/" (byte 0x2F) becomes "%2F"; since "%" is escaped too, a name written
      // literally as "%2F" becomes "%252F" and cannot share that file.
      file += kHex[c >> 4];
      file += kHex[c & 0xF];
    }
  }
  return file + ".plist";
}

std::string pathForPasteboard(std::string_view name) {
  const std::string folder = deviceFolder();
  // Without a device folder the path is empty, and every caller treats that as failure.
  if (folder.empty()) return {};
  return stringByAppendingPathComponent(folder, fileNameForPasteboard(name));
}

// The length limit counts bytes of the name, before escaping.
bool isUsableName(const std::string& name) { return !name.empty() && name.size() <= Pasteboard::kMaximumNameLength; }

DictionaryRef freshRecord(const std::string& name) {
  return Dictionary::make(
      {{std::string(kNameKey), Value(name)}, {std::string(kPersistentKey), Value(false)},
       {std::string(kItemsKey), Value(Dictionary::make())}});
}

bool fileExists(const std::string& path) {
  struct stat info {};
  // Only a regular file counts, so a directory of that name reads as missing and creation then
  // tries to write over it.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
  auto board = pasteboardWithName(std::string(kGeneralPasteboardName), true);
  // The flag is written to the file on the first call that finds it unset.
  if (board && !board->isPersistent()) board->setPersistent(true);
  return board;
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithName(const std::string& name, bool create) {
  if (!isUsableName(name)) return nullptr;
  std::string path = pathForPasteboard(name);
  if (path.empty()) return nullptr;
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<Pasteboard> board(new Pasteboard(name, std::move(path)));
  // An existing file is taken as it is; its contents are checked only by each later read.
  if (fileExists(board->path_)) return board;
  // A new pasteboard exists only once its fresh record is on disk; a failed write yields nullptr.
  if (!create || !board->write(freshRecord(name))) return nullptr;
  return board;
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithUniqueName() {
  return pasteboardWithName(globallyUniqueString(), true);
}

void Pasteboard::removePasteboardWithName(const std::string& name) {
  if (!isUsableName(name)) return;
  const std::string path = pathForPasteboard(name);
  if (!path.empty()) FileManager::defaultManager().removeItemAtPath(path);
}

// read never answers null: every failure gives a fresh record, whose flag is false.
bool Pasteboard::isPersistent() const { return read()->objectForKey(kPersistentKey).boolValue(); }

void Pasteboard::setPersistent(bool persistent) {
  DictionaryRef record = read();
  // The write's result is ignored, so a failed write leaves the old flag on disk.
  record->setObject(Value(persistent), kPersistentKey);
  write(record);
}

std::optional<Data> Pasteboard::dataForPasteboardType(std::string_view type) const {
  DictionaryRef items = read()->objectForKey(kItemsKey).asDictionary();
  // read keeps only data items, so any item under this type is data; the bytes are returned as a
  // copy.
  if (const Data* data = items->objectForKey(type).asData()) return *data;
  return std::nullopt;
}

bool Pasteboard::setData(const std::optional<Data>& data, std::string_view type) {
  DictionaryRef record = read();
  // The items dictionary belongs to the record, so changing it changes what write stores.
  DictionaryRef items = record->objectForKey(kItemsKey).asDictionary();
  if (data) {
    items->setObject(Value(*data), type);
  } else {
    items->removeObjectForKey(type);
  }
  return write(record);
}

DictionaryRef Pasteboard::read() const {
  FileManager& files = FileManager::defaultManager();
  DictionaryRef attributes = files.attributesOfItemAtPath(path_);
  // A missing file has no attributes; the size is checked before loading so that a file over 256
  // MiB is never read into memory.
  if (!attributes || attributes->objectForKey(NSFileSize).doubleValue() > static_cast<double>(kMaximumFileSize)) {
    return freshRecord(name_);
  }
  const std::optional<Data> bytes = files.contentsAtPath(path_);
  if (!bytes || bytes->empty()) return freshRecord(name_);
  DictionaryRef record =
      PropertyListSerialization::propertyListWithData(*bytes, PropertyListMutability::MutableContainers).asDictionary();
  // Only a record of this very pasteboard counts; anything else is not ours.
  if (!record) return freshRecord(name_);
  const std::string* storedName = record->objectForKey(kNameKey).asString();
  DictionaryRef items = record->objectForKey(kItemsKey).asDictionary();
  // A record naming another pasteboard, or whose items are not a mutable dictionary, is treated as
  // not ours.
  if (!storedName || *storedName != name_ || !items || !items->isMutable()) return freshRecord(name_);
  DictionaryRef sound = freshRecord(name_);
  sound->setObject(Value(record->objectForKey(kPersistentKey).boolValue()), kPersistentKey);
  DictionaryRef soundItems = sound->objectForKey(kItemsKey).asDictionary();
  items->forEach([&](const std::string& type, const Value& value) {
    if (value.isData()) soundItems->setObject(value, type);
  });
  return sound;
}

bool Pasteboard::write(const DictionaryRef& record) const {
  // The whole record is serialised in binary and handed to writeDataOwnerOnly, which replaces the
  // file.
  auto bytes = PropertyListSerialization::dataWithPropertyList(Value(record), PropertyListFormat::Binary);
  return bytes && FileManager::defaultManager().writeDataOwnerOnly(*bytes, path_);
}

}  // namespace talvenor::platform
