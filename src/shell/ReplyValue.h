// Reading the services' JSON replies the way the shell's screens expect:
// JSON null values read as empty strings, and numeric fields read as the
// integer of their "%@" text, whether they arrive as numbers or as text.
//
// Thread safety: stateless functions; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

// The reply parsed as JSON, with every JSON null (at any depth) replaced
// by "". The text is parsed before anything is replaced, so strings that
// merely contain the letters "null" keep them. Absent when it is not JSON.
platform::Value parseReplyNullsAsEmpty(std::optional<std::string_view> text);

// The value formatted with "%@" and read as an integer (0 when it has no
// leading number).
long long replyInteger(const platform::Value& value);

// The value of `key` in `value` when that is a dictionary, else absent.
platform::Value replyField(const platform::Value& value, std::string_view key);

}  // namespace talvenor
