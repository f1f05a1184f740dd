/*
 * Builds the Tribu MAC signature pieces. normalizeRequest assembles the text, sign keys HMAC-SHA1
 * with the secret and encodes the digest through the Tribu Base64 encoder, and
 * getRandomStringForLength draws the nonce.
 */
#include "sdk/social/OAuth2SignatureMethod.h"

#include <string_view>

#include "platform/security/hmac.h"
#include "platform/security/random.h"
#include "sdk/social/TribBase64.h"

namespace talvenor {

namespace {

// The alphabet as the peers' signature code has it: some letters twice,
// "j" and "q" never; the nonce is only ever compared as given.
constexpr std::string_view kNonceAlphabet =
    "abcdefghigklmnopkrstuvwxyzABCDEFGHIGKLMNOPQRSTUVWXYZ0123456789";

// A view built from c_str ends at the first zero byte, so "ab\0c" is signed as "ab".
std::string_view untilZero(const std::string& text) { return std::string_view(text.c_str()); }

}  // namespace

std::string OAuth2SignatureMethod::sign(const std::string& text, const std::string& secret) {
  return base64EncodedStringWithData(
      platform::hmac(platform::DigestAlgorithm::SHA1, untilZero(secret), untilZero(text)));
}

std::string OAuth2SignatureMethod::normalizeRequest(
    const std::optional<std::string>& timestamp, const std::optional<std::string>& nonce,
    const std::optional<std::string>& ext, const std::optional<std::string>& httpMethod,
    const std::optional<std::string>& uri, const std::optional<std::string>& host,
    const std::optional<std::string>& port) {
  std::string text;
  // The order differs from the parameter list: ext comes last, after port.
  for (const auto* value : {&timestamp, &nonce, &httpMethod, &uri, &host, &port, &ext}) {
    // A missing value drops it and every value after it: timestamp "1", nonce "n" and no method
    // give "1\nn\n".
    if (!*value) break;
    text += **value + "\n";
  }
  return text;
}

std::string OAuth2SignatureMethod::getRandomStringForLength(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // One uniform pick over the alphabet's positions per character.
    text += kNonceAlphabet[platform::randomUniform(static_cast<std::uint32_t>(kNonceAlphabet.size()))];
  }
  return text;
}

std::string OAuth2SignatureMethod::base64EncodedStringWithData(const platform::Data& bytes) {
  return tribu_base64_encode(bytes, true);
}

}  // namespace talvenor
