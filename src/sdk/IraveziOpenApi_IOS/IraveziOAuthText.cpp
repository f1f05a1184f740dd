/*
 * Text helpers for the Pim sign-in client: percent-encoding URLs for the script, unescaping HTML
 * entities in nicknames, filling and checking the login salt format and hashing it, and unwrapping
 * script-call replies into JSON values. Every function is static and keeps no state. readSalt is
 * the one reader of the salt format, so fillSalt and isSaltFormat count "%@" the same way.
 * loginDigest chains loginSalt, fillSalt and the MD5 helper.
 */
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/percent_escape.h"
#include "sdk/IraveziOpenApi_IOS/CommonSDK.h"
#include "sdk/PimApi/IraveziApiUtil.h"

namespace talvenor {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // scanned again; replacing "a" with "aa" in "a" gives "aa" and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The unreserved characters of RFC 3986, which urlencode copies unchanged.
bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// Reads a salt format: "%%" is one "%", "%@" stands for a value, any other
// character (a "%" before another one too) is itself.
template <typename Character, typename Placeholder>
void readSalt(std::string_view format, Character character, Placeholder placeholder) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A "%" at the end of the format sees '\0' here and is copied as itself.
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (format[i] == '%' && (next == '%' || next == '@')) {
      if (next == '%') {
        character('%');
      } else {
        placeholder();
      }
      // Skips the second character of the pair; so "%%@" reads as a "%" and then a plain "@",
      // giving the text "%@" and no placeholder.
      ++i;
    } else {
      character(format[i]);
    }
  }
}

}  // namespace

std::string IraveziOAuthText::urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A space becomes "+", as in form encoding, not "%20".
    if (isUnreserved(byte)) {
      encoded += c;
    } else if (byte == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      // High nibble, then low nibble: "é" is the UTF-8 bytes 0xC3 0xA9 and comes out as "%C3%A9".
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

std::optional<std::string> IraveziOAuthText::stringByIVOSDKReplacingHtmlEscapes(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string result = *text;
  // The order matters: "\\n" is replaced first, so "&#92;n" becomes a backslash and "n" and stays
  // that text instead of becoming a newline.
  const std::pair<std::string_view, std::string_view> steps[] = {
      {"\\n", "\n"}, {"&#92;", "\\"}, {"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"},
  };
  for (const auto& [from, to] : steps) replaceAll(result, from, to);
  return result;
}

std::string IraveziOAuthText::loginSalt() {
  const char* value = std::getenv(kLoginSaltVariable);
  // An empty setting counts as unset and falls back to the default.
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(kDefaultLoginSalt);
}

std::string IraveziOAuthText::fillSalt(std::string_view format, const std::optional<std::string>& accessToken,
                                       const std::optional<std::string>& appId,
                                       const std::optional<std::string>& openId) {
  // Values in placeholder order; `next` counts the placeholders used. A fourth "%@" finds none
  // left and is written back as "%@".
  const std::optional<std::string>* values[] = {&accessToken, &appId, &openId};
  std::size_t next = 0;
  std::string filled;
  readSalt(
      format, [&filled](char c) { filled += c; },
      [&] { filled += next < std::size(values) ? values[next++]->value_or("(null)") : std::string("%@"); });
  return filled;
}

bool IraveziOAuthText::isSaltFormat(std::string_view format) {
  int placeholders = 0;
  readSalt(format, [](char) {}, [&placeholders] { ++placeholders; });
  // Only exactly three is accepted, the number of values fillSalt has to place.
  return placeholders == 3;
}

std::string IraveziOAuthText::loginDigest(const std::optional<std::string>& accessToken,
                                          const std::optional<std::string>& appId,
                                          const std::optional<std::string>& openId) {
  // An MD5 failure yields an empty digest, not an error.
  return IraveziApiUtil::md5(fillSalt(loginSalt(), accessToken, appId, openId)).value_or("");
}

platform::Value IraveziOAuthText::statisReply(std::string_view text) {
  std::string unwrapped(text);
  // Every occurrence is removed, including any inside the JSON payload itself.
  replaceAll(unwrapped, "_Callback(", "");
  replaceAll(unwrapped, ");", "");
  return CommonSDK::JSONValue(unwrapped);
}

bool IraveziOAuthText::isStatisSuccess(const platform::Value& reply) {
  const auto dictionary = reply.asDictionary();
  if (!dictionary) return false;
  const platform::Value& ret = dictionary->objectForKey("ret");
  return (ret.isString() || ret.isNumber()) && ret.stringValue() == "0";
}

platform::Value IraveziOAuthText::openIdReply(std::string_view text) {
  // "callback( {} );" has 15 characters; substr(10, 2) keeps "{}". Text starting with "callback"
  // that is shorter than 13 characters becomes empty.
  if (text.substr(0, 8) == "callback") text = text.size() >= 13 ? text.substr(10, text.size() - 13) : "";
  return CommonSDK::JSONValue(text);
}

std::optional<std::string> IraveziOAuthText::scriptURLText(std::string_view text) {
  std::string spaced(text);
  // Plus signs become spaces before unescaping, so a "%2B" in the text decodes to a literal plus.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return platform::removingPercentEscapes(spaced);
}

}  // namespace talvenor
