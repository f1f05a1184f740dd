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

// Arrays and dictionaries (a collection Value: an ArrayRef or a
// DictionaryRef; anything else fails).
std::optional<std::string> JSONString(const platform::Value& collection);
std::optional<std::string> JSONStringWithOptions(const platform::Value& collection, unsigned options,
                                                 platform::ErrorRef* error = nullptr);
std::optional<std::string> JSONStringWithOptions(const platform::Value& collection, unsigned options,
                                                 const JCUnsupportedClassDelegate& delegate,
                                                 platform::ErrorRef* error = nullptr);
std::optional<std::string> JSONStringWithOptions(const platform::Value& collection, unsigned options,
                                                 const JCUnsupportedClassFormatter& block,
                                                 platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONData(const platform::Value& collection);
std::optional<platform::Data> JSONDataWithOptions(const platform::Value& collection, unsigned options,
                                                  platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONDataWithOptions(const platform::Value& collection, unsigned options,
                                                  const JCUnsupportedClassDelegate& delegate,
                                                  platform::ErrorRef* error = nullptr);
std::optional<platform::Data> JSONDataWithOptions(const platform::Value& collection, unsigned options,
                                                  const JCUnsupportedClassFormatter& block,
                                                  platform::ErrorRef* error = nullptr);

inline std::optional<std::string> JSONString(const platform::ArrayRef& array) { return JSONString(platform::Value(array)); }
inline std::optional<std::string> JSONString(const platform::DictionaryRef& dictionary) {
  return JSONString(platform::Value(dictionary));
}

}  // namespace talvenor
