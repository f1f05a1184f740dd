/*
 * Wraps a named platform pasteboard whose item type equals its name and adds object and array
 * storage on top through keyed archiving. Each read or write fetches the pasteboard again through
 * namedPasteboard, which also marks it persistent. PimArrayPasteboard edits are read-modify-write:
 * the stored PimDataArray is unarchived, changed, and archived back whole. A failed edit therefore
 * leaves the stored bytes as they were.
 */
#include "sdk/PimApi/PimPasteboard.h"

#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/PimArchiving.h"
#include "sdk/PimApi/PimDataArray.h"

namespace talvenor {

namespace {

// archivable stays true for an absent object, so callers store nullopt and clear the item; it
// becomes false only when archiving a present object fails.
std::optional<platform::Data> archiveOrNone(const platform::Value& object, bool* archivable) {
  *archivable = true;
  if (object.isAbsent()) return std::nullopt;
  std::optional<platform::Data> archive = pim_archiving::archive(object);
  *archivable = archive.has_value();
  return archive;
}

platform::Value unarchiveOrNone(const std::optional<platform::Data>& bytes) {
  return bytes ? pim_archiving::unarchive(*bytes) : platform::Value();
}

}  // namespace

PimPasteboard::PimPasteboard(std::string name) : name_(std::move(name)) { pim_archiving::registerClasses(); }

std::shared_ptr<platform::Pasteboard> PimPasteboard::namedPasteboard() const {
  auto board = platform::Pasteboard::pasteboardWithName(name_, true);
  // Persistence is set each time the board is fetched, so a board made elsewhere without it is
  // switched to persistent here.
  if (board && !board->isPersistent()) board->setPersistent(true);
  return board;
}

std::optional<platform::Data> PimPasteboard::storedData() const {
  auto board = namedPasteboard();
  return board ? board->dataForPasteboardType(name_) : std::nullopt;
}

bool PimPasteboard::store(const std::optional<platform::Data>& data) {
  auto board = namedPasteboard();
  return board && board->setData(data, name_);
}

void PimPasteboard::clear() {
  store(std::nullopt);
  // The general pasteboard is cleared under the same item type; the result of that write is not
  // checked.
  if (auto general = platform::Pasteboard::generalPasteboard()) general->setData(std::nullopt, name_);
}

bool PimObjectPasteboard::setObject(const platform::Value& object) {
  bool archivable = false;
  std::optional<platform::Data> archive = archiveOrNone(object, &archivable);
  return archivable && store(archive);
}

bool PimObjectPasteboard::setObjectByGeneralPastboard(const platform::Value& object) {
  bool archivable = false;
  std::optional<platform::Data> archive = archiveOrNone(object, &archivable);
  auto general = platform::Pasteboard::generalPasteboard();
  // Writes to the general pasteboard under this board's name as the item type and leaves the named
  // pasteboard untouched.
  return archivable && general && general->setData(archive, name());
}

platform::Value PimObjectPasteboard::object() const { return unarchiveOrNone(storedData()); }

platform::Value PimObjectPasteboard::objectFromGeneralPastboard() const {
  auto general = platform::Pasteboard::generalPasteboard();
  return general ? unarchiveOrNone(general->dataForPasteboardType(name())) : platform::Value();
}

std::shared_ptr<PimDataArray> PimArrayPasteboard::storedArray() const {
  return unarchiveOrNone(storedData()).asObjectOf<PimDataArray>();
}

void PimArrayPasteboard::storeArray(const PimDataArray& array) {
  // shared_from_this needs the array to be owned by a shared_ptr; each caller here passes one that
  // came from storedArray or make_shared.
  std::optional<platform::Data> archive =
      pim_archiving::archive(platform::Value(std::const_pointer_cast<platform::Object>(array.shared_from_this())));
  // When archiving fails, the previously stored bytes remain.
  if (archive) store(archive);
}

void PimArrayPasteboard::addObject(const platform::Value& object) {
  if (object.isAbsent()) return;
  std::shared_ptr<PimDataArray> array = storedArray();
  // An item that is missing or unreadable is replaced by a fresh array holding only the new
  // object.
  if (!array) array = std::make_shared<PimDataArray>();
  array->addObject(object);
  storeArray(*array);
}

bool PimArrayPasteboard::removeObjectAtIndex(long long index) {
  std::shared_ptr<PimDataArray> array = storedArray();
  if (!array || !array->removeObjectAtIndex(index)) return false;
  storeArray(*array);
  return true;
}

void PimArrayPasteboard::replaceObjectAtIndex(long long index, const platform::Value& object) {
  if (object.isAbsent()) return;
  std::shared_ptr<PimDataArray> array = storedArray();
  if (!array || array->count() == 0 || !array->replaceObjectAtIndex(index, object)) return;
  storeArray(*array);
}

platform::ArrayRef PimArrayPasteboard::objectArray() const {
  std::shared_ptr<PimDataArray> array = storedArray();
  return array ? array->objectArray() : nullptr;
}

}  // namespace talvenor
