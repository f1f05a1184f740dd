// The platform class name of a Value, as the JSON writers name values they
// cannot write ("Unable to serialize object class %@.").
//
// Thread safety: pure function.
#pragma once

#include <string>

#include "platform/foundation/value.h"

namespace talvenor::json_detail {

std::string valueClassName(const platform::Value& value);

}  // namespace talvenor::json_detail
