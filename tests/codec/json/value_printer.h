// Lets GoogleTest print Values by their description in failure messages.
#pragma once

#include <ostream>

#include "platform/foundation/value.h"

namespace talvenor::platform {

inline void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.isString() ? "\"" + *value.asString() + "\"" : value.description());
}

}  // namespace talvenor::platform
