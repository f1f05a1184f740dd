// OAuth2SignatureMethod: the pieces of a Tribu MAC signature: the
// normalized request text, its HMAC-SHA1 in Base64, and the random nonce.
//
// Thread safety: class operations without shared state; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

class OAuth2SignatureMethod final {
 public:
  OAuth2SignatureMethod() = delete;

  // Base64 of HMAC-SHA1 over `text` keyed with `secret`; each stops at its
  // first zero byte, as the signature's C strings do.
  static std::string sign(const std::string& text, const std::string& secret);

  // timestamp, nonce, method, URI, host, port and ext, each followed by
  // "\n"; the first missing value ends the text.
  static std::string normalizeRequest(const std::optional<std::string>& timestamp,
                                      const std::optional<std::string>& nonce, const std::optional<std::string>& ext,
                                      const std::optional<std::string>& httpMethod,
                                      const std::optional<std::string>& uri, const std::optional<std::string>& host,
                                      const std::optional<std::string>& port);

  // `count` characters drawn from the secure random source out of the
  // signature's 62-character alphabet; empty for a count of 0 or less.
  static std::string getRandomStringForLength(int count);

  // The Tribu Base64 text of the bytes, wrapped.
  static std::string base64EncodedStringWithData(const platform::Data& bytes);
};

}  // namespace talvenor
