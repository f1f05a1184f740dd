// Pasteboards: the general one, named ones made on demand, and ones with a
// unique name. Each holds, per item type, one block of bytes; setting no
// data for a type clears that item.
//
// Every pasteboard is one file in the device folder (device_folder.h),
// owner-only (0600) and replaced atomically on every change, so what one
// application writes another one sharing the folder reads, and it survives
// a relaunch. Every read goes to the file: a pasteboard object never holds
// stale items. A file that is damaged, empty or not a pasteboard of that
// name reads as an empty pasteboard and is replaced on the next write.
//
// Thread safety: a pasteboard object may be used from one thread at a
// time; two writers of one pasteboard at the same moment may lose one of
// the two changes (the file stays whole).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class Pasteboard final {
 public:
  static constexpr std::string_view kGeneralPasteboardName = "com.apple.UIKit.pboard.general";
  // Names longer than this are refused (they name a file).
  static constexpr std::size_t kMaximumNameLength = 200;
  // A pasteboard file larger than this reads as empty.
  static constexpr std::size_t kMaximumFileSize = 256u << 20;

  // The general pasteboard (always persistent).
  static std::shared_ptr<Pasteboard> generalPasteboard();
  // The pasteboard with this name; when none exists yet, a new empty one
  // when `create` is set, else nullptr. nullptr for an empty or too long
  // name, and when the file cannot be written.
  static std::shared_ptr<Pasteboard> pasteboardWithName(const std::string& name, bool create);
  // A new empty pasteboard whose name no other has.
  static std::shared_ptr<Pasteboard> pasteboardWithUniqueName();
  // Removes the pasteboard and everything on it.
  static void removePasteboardWithName(const std::string& name);

  const std::string& name() const { return name_; }
  bool isPersistent() const;
  void setPersistent(bool persistent);

  // The bytes stored under `type`; nullopt when there are none.
  std::optional<Data> dataForPasteboardType(std::string_view type) const;
  // Stores `data` under `type`, or clears the item when `data` is nullopt.
  // False when the file cannot be written (nothing changes then).
  bool setData(const std::optional<Data>& data, std::string_view type);

  // The file that holds this pasteboard.
  const std::string& path() const { return path_; }

 private:
  Pasteboard(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  // The stored record: {"name", "persistent", "items"}; a fresh one when
  // the file is missing or not this pasteboard's.
  DictionaryRef read() const;
  bool write(const DictionaryRef& record) const;

  std::string name_;
  std::string path_;
};

}  // namespace talvenor::platform
