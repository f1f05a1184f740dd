/*
 * Splits a Content-Type value at its first semicolon into a trimmed MIME type and, when a
 * "charset=" parameter is present, looks the named character set up through the platform's IANA
 * table and stores its encoding number; either output pointer may be null, and that output is then
 * left alone.
 */
#include "net/WireContentType.h"

#include "platform/foundation/charset.h"
#include "platform/foundation/text.h"

namespace talvenor {

using platform::CharacterSet;
using platform::stringByTrimmingCharactersInSet;

void parseMimeType(std::string* mimeType, std::uint32_t* encoding, const std::optional<std::string>& contentType) {
  if (!contentType) return;
  const std::string& text = *contentType;
  const std::size_t semicolon = text.find(';');
  // With no semicolon, or one at the very start, the whole trimmed text becomes the MIME type and
  // no charset is looked for; e.g. " text/plain " gives "text/plain".
  if (semicolon == std::string::npos || semicolon == 0) {
    if (mimeType) *mimeType = stringByTrimmingCharactersInSet(text, CharacterSet::WhitespaceAndNewline);
    return;
  }
  if (mimeType) {
    *mimeType = stringByTrimmingCharactersInSet(text.substr(0, semicolon), CharacterSet::WhitespaceAndNewline);
  }
  constexpr std::string_view kCharset = "charset=";
  // ASCII folding keeps byte offsets equal to those of the original text.
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The search runs over the folded copy but slices the original, so "text/html; Charset=UTF-8"
  // finds the parameter and yields the name "UTF-8" with its case kept.
  const std::size_t at = lower.find(kCharset);
  if (at == std::string::npos) return;
  const std::size_t start = at + kCharset.size();
  // A value that ends right after "charset=" gives no name to look up.
  if (start >= text.size()) return;
  std::size_t end = text.find(';', start);
  if (end == std::string::npos) end = text.size();
  const std::string name =
      stringByTrimmingCharactersInSet(text.substr(start, end - start), CharacterSet::WhitespaceAndNewline);
  // The encoding stays untouched when the name is unknown or the pointer is null.
  if (const auto known = platform::encodingForIanaCharsetName(name); known && encoding) {
    *encoding = static_cast<std::uint32_t>(*known);
  }
}

}  // namespace talvenor
