/*
 * Each operation builds a parser or writer with default settings for one call and then drops it,
 * so its error trace is lost and a failure shows only as an absent Value or an empty result.
 */
#include "codec/json/rd_json_categories.h"

#include "codec/json/rd_json_parser.h"
#include "codec/json/rd_json_writer.h"

namespace talvenor {

platform::Value JSONValue(std::optional<std::string_view> text) {
  return RDJsonParser().objectWithString(text);
}

platform::Value JSONFragmentValue(std::optional<std::string_view> text) {
  return RDJsonParser().fragmentWithString(text);
}

std::optional<std::string> JSONRepresentation(const platform::Value& value) {
  return RDJsonWriter().stringWithObject(value);
}

std::optional<std::string> JSONFragment(const platform::Value& value) {
  return RDJsonWriter().stringWithFragment(value);
}

}  // namespace talvenor
