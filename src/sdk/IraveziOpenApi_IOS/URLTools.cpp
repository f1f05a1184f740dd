/*
 * Builds URL text by appending a dictionary's entries as a query, percent-escaping each text or
 * number value with the extra characters URLTools lists.
 */
#include "sdk/IraveziOpenApi_IOS/URLTools.h"

#include "platform/foundation/collections.h"
#include "platform/foundation/percent_escape.h"

namespace talvenor {

namespace {

// The escaped value, or none for a value that has no text to escape.
std::optional<std::string> escapedValue(const platform::Value& value) {
  if (const std::string* text = value.asString()) {
    return platform::addingPercentEscapes(*text, {}, URLTools::kEscapedInValues);
  }
  // A number uses its description text, escaped the same way as text.
  if (value.isNumber()) return platform::addingPercentEscapes(value.description(), {}, URLTools::kEscapedInValues);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> URLTools::GetURLWithParam(const std::optional<std::string>& baseUrl,
                                                     const platform::DictionaryRef& params) {
  if (!baseUrl) return std::nullopt;
  std::string url = *baseUrl;
  // A null dictionary returns the base, and an empty one returns it unchanged too, since forEach
  // then adds nothing.
  if (!params) return url;
  bool first = true;
  params->forEach([&](const std::string& key, const platform::Value& value) {
    url += first ? '?' : '&';
    first = false;
    url += key + "=" + escapedValue(value).value_or("");
  });
  return url;
}

}  // namespace talvenor
