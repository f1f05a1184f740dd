/*
 * Keeps the parsed objects in a vector, with a separate capacity counter and a mutation counter
 * whose zero value marks the array immutable. Every mutator first calls checkMutable, then
 * validates its value and index, changes the vector, and finally calls noteMutation. Exception
 * reasons are built from the class name of the JCInstance the array was made with, so both
 * instances report under their own name.
 */
#include "codec/json/jc_array.h"

#include "codec/json/jc_collection_reason.h"
#include "platform/foundation/error.h"

namespace talvenor {

using jc_detail::beyondBounds;
using jc_detail::collectionReason;
using platform::Exception;
using platform::Value;

// Capacity starts at exactly the number of objects taken over. A mutable array starts its count at
// 1, so isMutable holds before any mutation.
JCArray::JCArray(std::vector<Value> objects, bool isMutable, const JCInstance& instance)
    : objects_(std::move(objects)), capacity_(objects_.size()), mutations_(isMutable ? 1 : 0), instance_(instance) {}

std::shared_ptr<JCArray> JCArray::create(std::vector<Value> objects, bool isMutable, const JCInstance& instance) {
  return std::make_shared<JCArray>(std::move(objects), isMutable, instance);
}

void JCArray::alloc(const JCInstance& instance) {
  throw Exception(platform::NSInvalidArgumentException, jc_detail::privateClassReason(instance.arrayClassName));
}

std::string JCArray::className() const {
  return std::string(instance_.arrayClassName);
}

// An empty array throws for every index, with the reason "index (0) beyond bounds (0)".
const Value& JCArray::objectAtIndex(std::size_t index) const {
  if (index >= objects_.size())
    throw Exception(platform::NSRangeException,
                    collectionReason(instance_.arrayClassName, "objectAtIndex:", beyondBounds(index, objects_.size())));
  return objects_[index];
}

void JCArray::getObjects(Value* out, std::size_t location, std::size_t length) const {
  const std::size_t end = location + length;
  // A null destination is accepted only when location + length is 0, so nothing would be written.
  if (out == nullptr && end > 0)
    throw Exception(platform::NSRangeException,
                    collectionReason(instance_.arrayClassName, "getObjects:range:",
                                     "pointer to objects array is NULL but range length is " + std::to_string(end)));
  // The reason reports the range end, not the location. For example, location 2 and length 3 on
  // two objects give "index (5) beyond bounds (2)".
  if (location > objects_.size() || end > objects_.size())
    throw Exception(
        platform::NSRangeException,
        collectionReason(instance_.arrayClassName, "getObjects:range:", beyondBounds(end, objects_.size())));
  for (std::size_t i = 0; i < length; ++i) out[i] = objects_[location + i];
}

void JCArray::checkMutable(const char* selector) const {
  if (mutations_ == 0)
    throw Exception(platform::NSInternalInconsistencyException,
                    collectionReason(instance_.arrayClassName, selector, "mutating method sent to immutable object"));
}

void JCArray::noteMutation() {
  // Wraps from the largest value to 1 so that a mutable array never reads
  // as immutable.
  mutations_ = mutations_ == UINT32_MAX ? 1 : mutations_ + 1;
}

void JCArray::insertObject(Value value, std::size_t index) {
  static constexpr const char* kSelector = "insertObject:atIndex:";
  checkMutable(kSelector);
  if (value.isAbsent())
    throw Exception(platform::NSInvalidArgumentException,
                    collectionReason(instance_.arrayClassName, kSelector, "attempt to insert nil"));
  // Index equal to count is allowed and appends. Past it, the bound reported is count + 1, so
  // index 3 on two objects gives "index (3) beyond bounds (3)".
  if (index > objects_.size())
    throw Exception(platform::NSRangeException,
                    collectionReason(instance_.arrayClassName, kSelector, beyondBounds(index, objects_.size() + 1)));
  // Grows the counter 16 at a time once an insert would reach it. Three objects taken over
  // (capacity 3) become capacity 19 on the first insert, and the vector reserves that much.
  if (objects_.size() + 1 >= capacity_) {
    capacity_ += 16;
    objects_.reserve(capacity_);
  }
  objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
  noteMutation();
}

void JCArray::removeObjectAtIndex(std::size_t index) {
  static constexpr const char* kSelector = "removeObjectAtIndex:";
  checkMutable(kSelector);
  if (index >= objects_.size())
    throw Exception(platform::NSRangeException,
                    collectionReason(instance_.arrayClassName, kSelector, beyondBounds(index, objects_.size())));
  objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
  noteMutation();
}

void JCArray::replaceObjectAtIndex(std::size_t index, Value value) {
  static constexpr const char* kSelector = "replaceObjectAtIndex:withObject:";
  checkMutable(kSelector);
  if (value.isAbsent())
    throw Exception(platform::NSInvalidArgumentException,
                    collectionReason(instance_.arrayClassName, kSelector, "attempt to insert nil"));
  if (index >= objects_.size())
    throw Exception(platform::NSRangeException,
                    collectionReason(instance_.arrayClassName, kSelector, beyondBounds(index, objects_.size())));
  objects_[index] = std::move(value);
  noteMutation();
}

platform::ArrayRef JCArray::copy() const {
  // An immutable array cannot change, so it is shared instead of copied. The const_pointer_cast
  // only drops the const that shared_from_this carries in a const method.
  if (mutations_ == 0) return std::const_pointer_cast<JCArray>(shared_from_this());
  return platform::Array::make(objects_, false);
}

}  // namespace talvenor
