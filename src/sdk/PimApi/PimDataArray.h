// An archivable array of archived elements: each slot holds the keyed
// archive of one stored object, or the null marker where archiving gave
// nothing. It archives as "array". Reading the objects back keeps the
// positions: a slot that is the null marker or cannot be decoded gives the
// null marker. Invalid indexes and missing objects are refused (NO or no
// change), never raised.
//
// Thread safety: a plain object; use it from one thread at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/value.h"

namespace talvenor {

class PimDataArray final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "PimDataArray";
  static void registerArchiveClass();

  // An array archiving each element of `objects` in order.
  static std::shared_ptr<PimDataArray> arrayWithObjectArray(const platform::ArrayRef& objects);
  PimDataArray();

  // A new array of the decoded elements.
  platform::ArrayRef objectArray() const;
  std::size_t count() const { return dataArray_->count(); }
  // Ignored for none.
  void addObject(const platform::Value& object);
  // NO for none, a negative index or one at or past the count.
  bool replaceObjectAtIndex(long long index, const platform::Value& object);
  // NO for a negative index or one at or past the count.
  bool removeObjectAtIndex(long long index);
  void removeAllObjects() { dataArray_->removeAllObjects(); }
  // The stored slots: archives (bytes) and null markers.
  const platform::ArrayRef& dataArray() const { return dataArray_; }

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  bool isValidIndex(long long index) const { return index >= 0 && static_cast<std::size_t>(index) < count(); }

  platform::ArrayRef dataArray_;  // mutable
};

}  // namespace talvenor
