// Query strings from parameter values: the flattening of nested
// dictionaries, arrays and sets into field/value pairs, and the escaping
// of each pair for a URL query or a form body.
//
// Flattening: a dictionary's keys are walked sorted by their text (nested
// fields as "outer[key]"), an array's elements in order under "outer[]",
// a set's elements sorted by their text under the outer field itself;
// anything else is one pair. A pair whose value is absent or the null
// value is written as the bare field.
//
// Escaping keeps only ASCII letters, digits and "-_.~" (a field also keeps
// "[" and "]"); every other byte of the text in the chosen string encoding
// becomes "%" and two upper-case hex digits, a space "%20".
//
// Thread safety: pure functions and an immutable value type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

class HcQueryStringPair final {
 public:
  HcQueryStringPair(platform::Value field, platform::Value value)
      : field_(std::move(field)), value_(std::move(value)) {}

  const platform::Value& field() const { return field_; }
  const platform::Value& value() const { return value_; }

  // "field=value" or the bare field, escaped in `stringEncoding` (a
  // platform encoding number); nullopt when the encoding cannot hold the
  // field's or the value's text.
  std::optional<std::string> URLEncodedStringValueWithEncoding(std::uint32_t stringEncoding) const;

 private:
  platform::Value field_;
  platform::Value value_;
};

// The pairs of `value` under `key` (absent: no outer field), in order.
std::vector<HcQueryStringPair> queryPairsForKeyAndValue(const platform::Value& key, const platform::Value& value);

// The escaped forms of a field and of a value; nullopt when the encoding
// cannot hold the text.
std::optional<std::string> percentEscapedQueryField(std::string_view text, std::uint32_t stringEncoding);
std::optional<std::string> percentEscapedQueryValue(std::string_view text, std::uint32_t stringEncoding);

// The pairs of `parameters` joined with "&"; a pair the encoding cannot
// hold is left out.
std::string queryStringFromParameters(const platform::Value& parameters, std::uint32_t stringEncoding);

}  // namespace talvenor
