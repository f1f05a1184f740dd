// The one-shot JSON operations on strings and values of the
// recursive-descent codec: each makes a fresh parser or writer with default
// settings, makes one call and gives its result, or nothing on any failure.
// JSONValue is how the screens read the services' replies.
//
// Thread safety: callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

// The object or array the text denotes; absent otherwise.
platform::Value JSONValue(std::optional<std::string_view> text);
// The value of any kind the text denotes; absent otherwise.
platform::Value JSONFragmentValue(std::optional<std::string_view> text);
// Compact JSON text of an object or array; nothing otherwise.
std::optional<std::string> JSONRepresentation(const platform::Value& value);
// Compact JSON text of a value of any kind; nothing when it cannot be written.
std::optional<std::string> JSONFragment(const platform::Value& value);

}  // namespace talvenor
