/*
 * Wraps the shared Base64 encoder's output by inserting "\r\n" between 64-character slices; for
 * example, 130 characters give slices of 64, 64 and 2.
 */
#include "sdk/social/TribBase64.h"

#include "codec/json/base64.h"

namespace talvenor {

std::string tribu_base64_encode(const platform::Data& bytes, bool wrap) {
  constexpr size_t kLineLength = 64;
  const std::string plain = base64EncodedString(bytes).value_or("");
  if (!wrap) return plain;
  std::string wrapped;
  wrapped.reserve(plain.size() + plain.size() / kLineLength * 2);
  for (size_t at = 0; at < plain.size(); at += kLineLength) {
    if (at > 0) wrapped += "\r\n";
    wrapped += plain.substr(at, kLineLength);
  }
  return wrapped;
}

}  // namespace talvenor
