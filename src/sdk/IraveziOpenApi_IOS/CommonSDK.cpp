/*
 * Parses optional text into a JSON value with a new parser each call; no text gives absent.
 */
#include "sdk/IraveziOpenApi_IOS/CommonSDK.h"

#include "codec/json/rd_json_parser.h"

namespace talvenor {

platform::Value CommonSDK::JSONValue(std::optional<std::string_view> text) {
  if (!text) return {};
  IVOSDKRDJSONParser parser;
  return parser.objectWithString(text);
}

}  // namespace talvenor
