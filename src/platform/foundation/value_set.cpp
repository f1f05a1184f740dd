/*
 * Builds and queries a set held as a vector, using Value's equality for every membership test. As
 * a result, make and containsObject each scan linearly for every element checked.
 */
#include "platform/foundation/value_set.h"

#include <algorithm>

namespace talvenor::platform {

std::shared_ptr<Set> Set::make(std::vector<Value> values) {
  std::vector<Value> distinct;
  for (auto& value : values) {
    // Absent values are dropped and the first of equal values is kept; for example, Value(1) then
    // Value(true) leaves just 1.
    if (value.isAbsent() || std::find(distinct.begin(), distinct.end(), value) != distinct.end()) continue;
    distinct.push_back(std::move(value));
  }
  return std::shared_ptr<Set>(new Set(std::move(distinct)));
}

bool Set::containsObject(const Value& value) const {
  return std::find(values_.begin(), values_.end(), value) != values_.end();
}

std::string Set::description() const {
  std::string text = "{(";
  for (std::size_t i = 0; i < values_.size(); ++i) {
    text += i == 0 ? "\n    " : ",\n    ";
    text += values_[i].isString() ? quotedDescription(*values_[i].asString()) : values_[i].description();
  }
  return text + "\n)}";
}

bool Set::isEqual(const Object& other) const {
  const auto* set = dynamic_cast<const Set*>(&other);
  // Elements are distinct, so equal counts plus every element being contained in the other set
  // means the sets are equal.
  if (!set || set->count() != count()) return false;
  return std::all_of(values_.begin(), values_.end(), [set](const Value& v) { return set->containsObject(v); });
}

}  // namespace talvenor::platform
