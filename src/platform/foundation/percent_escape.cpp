/*
 * Escapes text one decoded UTF-8 character at a time: a kept character's bytes are copied, and
 * every byte of any other is written as "%" and two upper-case hex digits. Decoding goes the other
 * way, turning each "%XY" into one byte, and removingPercentEscapes also requires the result to be
 * valid UTF-8.
 */
#include "platform/foundation/percent_escape.h"

#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

bool isLegalInUrl(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Only ASCII is looked up in the punctuation list; the c < 0x80 check keeps the cast to char
  // from folding a wider character onto one of them.
  return c < 0x80 && std::string_view("-_.~!*'();:@&=+$,/?#").find(static_cast<char>(c)) != std::string_view::npos;
}

bool setContains(std::string_view set, char32_t c) {
  std::size_t i = 0;
  while (i < set.size()) {
    // A byte of the set that decodes to no character never matches.
    if (utf8::decode(set, &i) == c) return true;
  }
  return false;
}

void appendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string addingPercentEscapes(std::string_view text, std::string_view leaveUnescaped,
                                 std::string_view alsoEscape) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const auto c = utf8::decode(text, &i);
    const std::string_view bytes = text.substr(start, i - start);
    // A byte that decodes to no character (c empty) is always escaped; leaveUnescaped is asked
    // first, so a character in both sets is kept.
    const bool keep = c && (setContains(leaveUnescaped, *c) || (isLegalInUrl(*c) && !setContains(alsoEscape, *c)));
    if (keep) {
      out.append(bytes);
    } else {
      appendEscaped(out, bytes);
    }
  }
  return out;
}

std::optional<std::string> percentDecodedBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Fewer than two characters after the "%", as in a trailing "%4", fail the whole decoding.
    if (text.size() - i < 3) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%4a" gives 4 * 16 + 10 = 74.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<std::string> removingPercentEscapes(std::string_view text) {
  auto bytes = percentDecodedBytes(text);
  if (!bytes || !utf8::isValid(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace talvenor::platform
