// JCArray: the array class the strict JSON decoder builds its arrays as.
// It behaves as a platform Array towards every user; an instance is
// immutable (mutation counter 0) unless the parse asked for mutable
// collections, and then counts every mutation, never returning to 0.
// Instances are made only by the decoder (create); alloc() raises as the
// class is private to the codec.
//
// Thread safety: concurrent reads are safe; mutation needs external
// synchronization.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/json/jc_instance.h"
#include "platform/foundation/collections.h"

namespace talvenor {

class JCArray final : public platform::Array, public std::enable_shared_from_this<JCArray> {
 public:
  // Takes over the objects; capacity and count are their number.
  static std::shared_ptr<JCArray> create(std::vector<platform::Value> objects, bool isMutable,
                                         const JCInstance& instance = JCInstance::first());
  // The class's allocation path: always raises NSInvalidArgumentException.
  [[noreturn]] static void alloc(const JCInstance& instance = JCInstance::first());

  std::string className() const override;
  bool isMutable() const override { return mutations_ != 0; }
  std::size_t count() const override { return objects_.size(); }
  const platform::Value& objectAtIndex(std::size_t index) const override;
  void insertObject(platform::Value value, std::size_t index) override;
  void removeObjectAtIndex(std::size_t index) override;
  void replaceObjectAtIndex(std::size_t index, platform::Value value) override;
  std::uint64_t mutationCount() const override { return mutations_; }

  // Copies the objects in [location, location + length) to out.
  // Raises NSRangeException when out is null with a range end above 0, or
  // when the range reaches past the end.
  void getObjects(platform::Value* out, std::size_t location, std::size_t length) const;

  // An immutable instance answers itself; a mutable one a new immutable
  // platform array with the same objects.
  platform::ArrayRef copy() const override;

  std::size_t capacity() const { return capacity_; }  // slots of storage
  const JCInstance& instance() const { return instance_; }

  JCArray(std::vector<platform::Value> objects, bool isMutable, const JCInstance& instance);  // use create()

 private:
  void checkMutable(const char* selector) const;
  void noteMutation();

  std::vector<platform::Value> objects_;
  std::size_t capacity_;
  std::uint32_t mutations_;  // 0: immutable
  const JCInstance& instance_;
};

}  // namespace talvenor
