#include "Tools/share/POAEncoding.h"

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/percent_escape.h"

namespace talvenor {

std::string URLEncodedString(std::string_view text) {
  return platform::addingPercentEscapes(text, {}, kURLEncodedStringReservedCharacters);
}

std::optional<std::string> URLDecodedString(std::string_view text) {
  return platform::removingPercentEscapes(text);
}

platform::Value JSONCodecValue(std::string_view text) {
  // A fresh strict decoder per call, released right after the parse.
  return objectFromJSONString(text, JCParseStrict);
}

}  // namespace talvenor
