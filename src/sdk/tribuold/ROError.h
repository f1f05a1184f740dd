// ROError: the older Tribu client's errors. They are platform errors
// (domain, code, user info); these helpers make them from the shapes the
// Tribu services answer with and read them back.
//
// Errors made from API replies carry the domain "Tribu Open-platform" and
// the user-info keys "error_code", "error_msg", "error_url" and, in REST
// error replies, "request_args" (an array of {"key", "value"}).
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace talvenor {

class ROError final {
 public:
  ROError() = delete;

  static constexpr const char* kDomain = "Tribu Open-platform";
  static constexpr const char* kUnknownError = "未知错误";

  // From an OAuth error dictionary: "error" becomes "error_code" (and the
  // code, 0 when not numeric), "error_description" becomes "error_msg",
  // "error_url" stays; each only when present.
  static platform::ErrorRef errorWithOAuthResult(const platform::DictionaryRef& result);
  // From a REST reply: its "error_response" dictionary, or the reply itself,
  // is the user info; the code is its "error_code".
  static platform::ErrorRef errorWithRestInfo(const platform::DictionaryRef& restInfo);
  // A copy of a platform error.
  static platform::ErrorRef errorWithNSError(const platform::ErrorRef& error);
  // "error_code" as decimal text and, when given, "error_msg".
  static platform::ErrorRef errorWithCode(long code, const std::optional<std::string>& errorMessage);

  // In the API domain the user info's "error_msg" ("未知错误" without one);
  // in other domains the platform's own description.
  static std::string localizedDescription(const platform::Error& error);
  // The "value" of the "request_args" entry whose "key" is "method".
  static std::optional<std::string> methodForRestApi(const platform::Error& error);
};

}  // namespace talvenor
