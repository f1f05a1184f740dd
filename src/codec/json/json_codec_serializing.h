// The encoder's one-shot operations on strings, arrays and dictionaries:
// JSONString gives a string as a quoted, escaped JSON literal (what screens
// splice into page scripts) or a collection as compact JSON text; JSONData
// gives the same bytes as data. Each sends JCSerializer::serializeObject
// once; nothing (absent / nullopt) on failure, with *error set when given.
//
// Thread safety: callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codec/json/jc_serializer.h"
#include "platform/foundation/collections.h"

namespace talvenor {

// Strings.
std::optional<std::string> JSONString(std::string_view text);
std::optional<std::string> JSONStringWithOptions(std::string_view text, unsigned options, bool includeQuotes,
                                                 platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONData(std::string_view text);
std::optional<platform::Data> JSONDataWithOptions(std::string_view text, unsigned options, bool includeQuotes,
                                                  platform::ErrorRef* error = nullptr);

// An array or dictionary to write; made from an ArrayRef or a
// DictionaryRef, or explicitly from any Value (a value that is no
// collection fails to write).
class JSONCollection final {
 public:
  JSONCollection(platform::ArrayRef array) : value_(std::move(array)) {}
  JSONCollection(platform::DictionaryRef dictionary) : value_(std::move(dictionary)) {}
  explicit JSONCollection(platform::Value value) : value_(std::move(value)) {}
  const platform::Value& value() const { return value_; }

 private:
  platform::Value value_;
};

// Arrays and dictionaries.
std::optional<std::string> JSONString(const JSONCollection& collection);
std::optional<std::string> JSONStringWithOptions(const JSONCollection& collection, unsigned options,
                                                 platform::ErrorRef* error = nullptr);
std::optional<std::string> JSONStringWithOptions(const JSONCollection& collection, unsigned options,
                                                 const JCUnsupportedClassDelegate& delegate,
                                                 platform::ErrorRef* error = nullptr);
std::optional<std::string> JSONStringWithOptions(const JSONCollection& collection, unsigned options,
                                                 const JCUnsupportedClassFormatter& block,
                                                 platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONData(const JSONCollection& collection);
std::optional<platform::Data> JSONDataWithOptions(const JSONCollection& collection, unsigned options,
                                                  platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONDataWithOptions(const JSONCollection& collection, unsigned options,
                                                  const JCUnsupportedClassDelegate& delegate,
                                                  platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONDataWithOptions(const JSONCollection& collection, unsigned options,
                                                  const JCUnsupportedClassFormatter& block,
                                                  platform::ErrorRef* error = nullptr);

}  // namespace talvenor
