// ROUtility: the older Tribu client's toolbox: URL parameters, MD5, call
// ids, the REST signature, form-value escaping, expiry dates, the
// token-to-session lookups and a watermark renderer.
//
// Thread safety: pure functions except the two lookups, which fetch
// synchronously on the calling thread (running its loop in a private mode),
// and the watermark, which draws through the calling thread's context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"

namespace talvenor {

namespace platform {
class Image;
}

class ROUtility final {
 public:
  ROUtility() = delete;

  // Splits a query at "&" and each piece at "=": a piece of exactly two
  // parts gives the key as sent and the value percent-unescaped as UTF-8;
  // other pieces, and values whose escapes are broken or not UTF-8, are
  // skipped. A later key replaces an earlier one.
  static platform::DictionaryRef parseURLParams(std::string_view query);
  // The base alone without parameters (none or an empty dictionary); else "base?k=v&k=v" with the values
  // escaped as RORequest::serializeURL escapes them.
  static std::string generateURL(const std::string& baseURL, const platform::DictionaryRef& params);
  // The text after the first "name=" up to the next "&" or the end,
  // percent-unescaped as UTF-8; nullopt when absent or broken.
  static std::optional<std::string> getValueStringFromUrl(std::string_view url, std::string_view name);

  // 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
  static std::string md5HexDigest(std::string_view text);
  // The program clock's seconds since 1970, rounded to a whole number.
  static std::string generateCallId();
  // The REST signature: the string values' "key=value" pairs in
  // case-insensitive key order, run together, then the secret, as MD5 hex.
  // Values that are not strings (a picture under "upload") are not signed.
  static std::string generateSig(const platform::DictionaryRef& params, const std::string& secretKey);
  // Form-value escaping: the platform's standard escaping, then the
  // client's fixed replacements ("&" by "%26" ... a line feed by "%0A").
  static std::string encodeString(std::string_view text);
  // nullopt for nullopt; the distant future for a text whose integer value
  // is 0 (never expires); else now plus that many seconds.
  static std::optional<platform::Date> getDateFromString(const std::optional<std::string>& text);

  // The picture with the client's watermark text drawn right-aligned in a
  // strip 40 points above its bottom edge.
  static std::shared_ptr<platform::Image> getImageWithWatermark(const platform::Image& image);
  static constexpr const char* kWatermarkText = "via Talvenor";

  // The session secret and session key the OAuth server's session-key
  // service gives for an access token, each by a blocking round trip of
  // its own; nullopt when the lookup fails or the reply lacks it.
  static std::optional<std::string> getSecretKeyByToken(const std::string& accessToken);
  static std::optional<std::string> getSessionKeyByToken(const std::string& accessToken);
};

}  // namespace talvenor
