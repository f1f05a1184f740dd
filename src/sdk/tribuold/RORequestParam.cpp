/*
 * Turns a call description into form fields and a parsed reply into a response. Subclasses extend
 * both steps through the virtual hooks, with addText as their shared helper.
 */
#include "sdk/tribuold/RORequestParam.h"

#include <array>
#include <utility>

#include "platform/foundation/collections.h"
#include "sdk/tribuold/ROError.h"

namespace talvenor {

RORequestParam::RORequestParam() : format_("JSON"), apiVersion_("3.0"), xn_ss_("1") {}

platform::DictionaryRef RORequestParam::requestParamToDictionary() const {
  auto dictionary = platform::Dictionary::make();
  const std::array<std::pair<const char*, const Text*>, 7> common{{
      {"format", &format_},
      {"v", &apiVersion_},
      {"method", &method_},
      {"api_key", &apiKey_},
      {"session_key", &sessionKey_},
      {"call_id", &callID_},
      {"xn_ss", &xn_ss_},
  }};
  for (const auto& [key, value] : common) {
    // The first unset field stops the list: with no method set, api_key, session_key, call_id and
    // xn_ss are not sent either. An empty string counts as set here.
    if (!*value) break;
    dictionary->setObject(**value, key);
  }
  addText(*dictionary, "sig", sig_);
  addParamToDictionary(*dictionary);
  return dictionary;
}

void RORequestParam::addParamToDictionary(platform::Dictionary&) const {}

ROResponseRef RORequestParam::requestResultToResponse(const platform::Value& result) const {
  const auto reply = result.asDictionary();
  // Anything else, a scalar included, is turned into an error response through
  // errorWithOAuthResult.
  if (result.isArray() || (reply && !reply->containsKey("error"))) return ROResponse::responseWithRootObject(result);
  return ROResponse::responseWithError(ROError::errorWithOAuthResult(reply));
}

void RORequestParam::addText(platform::Dictionary& dictionary, const char* key, const Text& value) {
  // An empty string counts as unset here, unlike in the common-field loop.
  if (value && !value->empty()) dictionary.setObject(*value, key);
}

}  // namespace talvenor
