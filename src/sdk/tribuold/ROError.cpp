/*
 * Builds platform errors in the Tribu API domain from OAuth and REST reply dictionaries or from a
 * bare code. It also reads a display message and the REST method back out of such errors. Each
 * builder except errorWithNSError stamps kDomain on the error. integerOf turns a reply's code into
 * the error's integer code, whether the reply gives it as a number or as text.
 */
#include "sdk/tribuold/ROError.h"

#include "platform/foundation/collections.h"
#include "platform/foundation/lenient_number.h"

namespace talvenor {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Error;
using platform::ErrorRef;
using platform::Value;

namespace {

// The integer a reply value stands for: a number as it is, a text by its
// leading digits (0 when it has none).
long integerOf(const Value& value) {
  // A text code goes through lenientLongLong and is narrowed to long; for example, "403" gives
  // 403.
  if (const auto text = value.asStringView()) return static_cast<long>(platform::lenientLongLong(*text));
  // A value that is neither text nor a number, such as a missing key, counts as 0.
  return value.asNumber() ? value.integerValue() : 0;
}

}  // namespace

ErrorRef ROError::errorWithOAuthResult(const DictionaryRef& result) {
  auto userInfo = Dictionary::make();
  // With a null result, error stays empty. The user info then stays empty and the code is 0.
  const Value error = result ? result->objectForKey("error") : Value();
  // The raw "error" value is kept as it came, number or text, under "error_code".
  if (error) userInfo->setObject(error, "error_code");
  if (result && result->containsKey("error_description")) {
    userInfo->setObject(result->objectForKey("error_description"), "error_msg");
  }
  if (result && result->containsKey("error_url")) userInfo->setObject(result->objectForKey("error_url"), "error_url");
  return std::make_shared<Error>(kDomain, integerOf(error), userInfo);
}

ErrorRef ROError::errorWithRestInfo(const DictionaryRef& restInfo) {
  // If "error_response" is missing or is not a dictionary, the next line falls back to the whole
  // reply.
  DictionaryRef userInfo = restInfo ? restInfo->objectForKey("error_response").asDictionary() : nullptr;
  if (!userInfo) userInfo = restInfo ? restInfo : Dictionary::make();
  // For example, {"error_response": {"error_code": "2"}} gives code 2, and the inner dictionary
  // becomes the user info.
  return std::make_shared<Error>(kDomain, integerOf(userInfo->objectForKey("error_code")), userInfo);
}

ErrorRef ROError::errorWithNSError(const ErrorRef& error) {
  // Null in gives null out.
  if (!error) return nullptr;
  return std::make_shared<Error>(error->domain(), error->code(), error->userInfo());
}

ErrorRef ROError::errorWithCode(long code, const std::optional<std::string>& errorMessage) {
  // The code is stored twice, as decimal text in the user info and as the integer code; for
  // example, 10 gives "10" and 10.
  auto userInfo = Dictionary::make({{"error_code", std::to_string(code)}});
  if (errorMessage) userInfo->setObject(*errorMessage, "error_msg");
  return std::make_shared<Error>(kDomain, code, userInfo);
}

std::string ROError::localizedDescription(const Error& error) {
  if (error.domain() != kDomain) return error.localizedDescription();
  const Value message = error.userInfo()->objectForKey("error_msg");
  // A missing or null "error_msg" falls back to the fixed unknown-error text.
  if (message.isNilOrNull()) return kUnknownError;
  // A message that is not text is shown through its description.
  return message.asString() ? *message.asString() : message.description();
}

std::optional<std::string> ROError::methodForRestApi(const Error& error) {
  // With no "request_args" array, or one that is not an array, there is no method.
  const auto args = error.userInfo()->objectForKey("request_args").asArray();
  if (!args) return std::nullopt;
  for (const Value& entry : *args) {
    const auto pair = entry.asDictionary();
    // Entries that are not dictionaries, or whose "key" is not "method", are skipped.
    if (!pair || pair->objectForKey("key").asStringView() != std::string_view("method")) continue;
    if (const auto* value = pair->objectForKey("value").asString()) return *value;
    // The first "method" entry decides the result. If its value is not text, the answer is none,
    // even if later entries match.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace talvenor
