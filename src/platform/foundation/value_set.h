// An unordered collection of distinct Values (the platform's set), for the
// places where a caller hands a set among other values, such as request
// parameters. Elements are distinct by the platform's equality; the order
// in which they were added is kept but means nothing to callers.
//
// Thread safety: immutable once made; may be shared between threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class Set final : public Object {
 public:
  // A set of the values, equal ones (and absent ones) kept once or left out.
  static std::shared_ptr<Set> make(std::vector<Value> values);

  std::size_t count() const { return values_.size(); }
  bool containsObject(const Value& value) const;
  const std::vector<Value>& allObjects() const { return values_; }

  std::string className() const override { return "NSSet"; }
  // "{(\n    a,\n    b\n)}", as the platform prints a set.
  std::string description() const override;
  bool isEqual(const Object& other) const override;

 private:
  explicit Set(std::vector<Value> values) : values_(std::move(values)) {}
  std::vector<Value> values_;
};
using SetRef = std::shared_ptr<Set>;

}  // namespace talvenor::platform
