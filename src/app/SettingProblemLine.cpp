#include "app/SettingProblemLine.h"

#include <cstdio>

#include "platform/foundation/utf8.h"

namespace talvenor {

namespace {

// Whether a character would break the line or steer the terminal: the
// C0 and C1 controls, DEL, and the line and paragraph separators.
bool needsEscape(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

std::string escaped(char32_t c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
  }
  char text[11];
  std::snprintf(text, sizeof text, c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
  return text;
}

// The value with a URL's user part, which may hold a password, shown as
// "***": "https://guest:pass@host" reads "https://***@host".
std::string withUserPartHidden(std::string_view value) {
  const auto scheme = value.find("://");
  if (scheme == std::string_view::npos) return std::string(value);
  const auto authorityStart = scheme + 3;
  const auto authorityEnd = value.find_first_of("/?#", authorityStart);
  const auto authority = value.substr(authorityStart, authorityEnd == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : authorityEnd - authorityStart);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(value);
  return std::string(value.substr(0, authorityStart)) + "***" + std::string(value.substr(authorityStart + at));
}

}  // namespace

std::string quotedOnOneLine(std::string_view value) {
  std::string out = "\"";
  std::size_t characters = 0;
  for (std::size_t at = 0; at < value.size();) {
    if (++characters > kShownValueCharacters) {
      out += "…";
      break;
    }
    const std::size_t start = at;
    const auto c = platform::utf8::decode(value, &at);
    if (!c) {
      // A byte that starts no character: shown as its number.
      char text[5];
      std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(value[start]));
      out += text;
    } else if (needsEscape(*c) || *c == '"' || *c == '\\') {
      out += escaped(*c);
    } else {
      out.append(value.substr(start, at - start));
    }
  }
  return out + "\"";
}

std::string settingProblemLine(std::string_view variable, std::string_view value, std::string_view requirement,
                               bool secret) {
  std::string line = "talvenor: " + std::string(variable);
  if (secret) return line + " is not " + std::string(requirement) + " (its value is secret and not shown)";
  return line + " is " + quotedOnOneLine(withUserPartHidden(value)) + "; it must be " + std::string(requirement);
}

}  // namespace talvenor
