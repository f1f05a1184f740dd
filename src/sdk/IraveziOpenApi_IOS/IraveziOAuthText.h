// The Pim sign-in client's text work, kept apart from the client so each
// rule can be checked on its own: the URL encoding of opened URLs handed to
// the script, the HTML unescaping of nicknames, the login-statistics digest
// and the unwrapping of the Pim services' script-call replies.
//
// The digest's salt is a setting, TALVENOR_PIM_LOGIN_SALT: a format in
// which "%@" stands, in order, for the access token, the app id and the
// open id and "%%" for one "%" (default the Pim platform's own format, which
// its service expects). A format without exactly three "%@" stops the
// launch (LaunchSettings). The salt is a secret: nothing shows it.
//
// Thread safety: pure functions; loginSalt() reads the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor {

class IraveziOAuthText final {
 public:
  IraveziOAuthText() = delete;

  static constexpr const char* kLoginSaltVariable = "TALVENOR_PIM_LOGIN_SALT";
  static constexpr const char* kDefaultLoginSalt = "plumvex&kit&wrtyu***58203%%%%%@%@%@vexra7.1";

  // Each UTF-8 byte: letters, digits, "-", ".", "_" and "~" as they are, a
  // space as "+", anything else as "%" and two upper-case hex digits.
  static std::string urlencode(std::string_view text);

  // In this order: backslash-n to a newline, "&#92;" to a backslash,
  // "&#39;" to an apostrophe, "&quot;", "&lt;", "&gt;". None stays none.
  static std::optional<std::string> stringByIVOSDKReplacingHtmlEscapes(const std::optional<std::string>& text);

  // The salt format of the setting (or the default).
  static std::string loginSalt();
  // `format` with "%%" as "%" and each "%@" as the next of `values` (an
  // absent value reads "(null)", as the platform prints it); any other "%"
  // stays as it is.
  static std::string fillSalt(std::string_view format, const std::optional<std::string>& accessToken,
                              const std::optional<std::string>& appId, const std::optional<std::string>& openId);
  // Whether `format` has exactly three "%@" as fillSalt reads it, one for
  // each value: a fourth would stay in the text, a missing one leave a
  // value out of the digest.
  static bool isSaltFormat(std::string_view format);
  // The MD5 (32 lower-case hex digits) of the filled salt.
  static std::string loginDigest(const std::optional<std::string>& accessToken,
                                 const std::optional<std::string>& appId, const std::optional<std::string>& openId);

  // The statistics reply: every "_Callback(" and ");" removed, the rest
  // parsed as JSON (absent when it does not parse).
  static platform::Value statisReply(std::string_view text);
  // Whether a statistics reply's "ret" reads "0" (the number or the text).
  static bool isStatisSuccess(const platform::Value& reply);

  // A URL text the script hands over ("urlStr"): every "+" a space first,
  // then the percent escapes removed (UTF-8), so an escaped plus ("%2B")
  // stays a plus. None when the escapes are broken.
  static std::optional<std::string> scriptURLText(std::string_view text);

  // The open-id reply: text starting with "callback" loses its first 10
  // and last 3 characters ("callback( " and " );"), then is parsed as JSON.
  static platform::Value openIdReply(std::string_view text);
};

}  // namespace talvenor
