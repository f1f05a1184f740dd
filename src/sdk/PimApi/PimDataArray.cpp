/*
 * Stores each element as its own keyed archive in an inner array, so the whole array archives as a
 * list of byte blobs and null markers under one key. Elements are archived when they are added or
 * replaced, and they are unarchived only when objectArray builds a fresh array, so reading never
 * changes the stored slots. Decoding keeps slots that are bytes and turns every other slot into
 * the null marker, so the slot count and positions survive a round trip.
 */
#include "sdk/PimApi/PimDataArray.h"

#include <mutex>

#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {

constexpr const char* kArrayKey = "array";

// The archive of one element, or the null marker.
platform::Value slotFor(const platform::Value& object) {
  // An element the archiver cannot encode still takes a slot, as the null marker, so later indexes
  // do not shift.
  std::optional<platform::Data> archive = pim_archiving::archive(object);
  return archive ? platform::Value(std::move(*archive)) : platform::Value::null();
}

}  // namespace

void PimDataArray::registerArchiveClass() {
  static std::once_flag once;
  // call_once makes the registration run at most once, even when several threads call this at the
  // same time.
  std::call_once(once, [] { platform::ArchiveClassRegistry::shared().registerArchivable<PimDataArray>(kClassName); });
}

PimDataArray::PimDataArray() : dataArray_(platform::Array::make()) {}

std::shared_ptr<PimDataArray> PimDataArray::arrayWithObjectArray(const platform::ArrayRef& objects) {
  auto array = std::make_shared<PimDataArray>();
  if (objects) {
    for (const platform::Value& object : *objects) array->dataArray_->addObject(slotFor(object));
  }
  return array;
}

platform::ArrayRef PimDataArray::objectArray() const {
  auto objects = platform::Array::make();
  for (const platform::Value& slot : *dataArray_) {
    platform::Value object;
    // A slot that is not bytes, or whose bytes fail to unarchive, leaves object absent, so that
    // position yields the null marker.
    if (const platform::Data* archive = slot.asData()) object = pim_archiving::unarchive(*archive);
    objects->addObject(object.isAbsent() ? platform::Value::null() : object);
  }
  return objects;
}

void PimDataArray::addObject(const platform::Value& object) {
  if (object.isAbsent()) return;
  dataArray_->addObject(slotFor(object));
}

bool PimDataArray::replaceObjectAtIndex(long long index, const platform::Value& object) {
  if (object.isAbsent() || !isValidIndex(index)) return false;
  const auto position = static_cast<std::size_t>(index);
  // Removing and then inserting at the same position replaces the slot in place; isValidIndex has
  // already ruled out an index at or past the count.
  dataArray_->removeObjectAtIndex(position);
  dataArray_->insertObject(slotFor(object), position);
  return true;
}

bool PimDataArray::removeObjectAtIndex(long long index) {
  if (!isValidIndex(index)) return false;
  dataArray_->removeObjectAtIndex(static_cast<std::size_t>(index));
  return true;
}

void PimDataArray::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObject(platform::Value(dataArray_), kArrayKey);
}

// Slots that are neither archives nor the null marker become the null
// marker, so positions stay and nothing foreign is kept.
bool PimDataArray::initWithCoder(platform::KeyedUnarchiver& coder) {
  // Reset first, so a missing or non-array entry decodes to an empty array instead of keeping
  // earlier contents.
  dataArray_ = platform::Array::make();
  if (platform::ArrayRef stored = coder.decodeObjectForKey(kArrayKey).asArray()) {
    for (const platform::Value& slot : *stored) dataArray_->addObject(slot.isData() ? slot : platform::Value::null());
  }
  return true;
}

}  // namespace talvenor
