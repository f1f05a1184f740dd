/*
 * Encodes bytes three at a time into four alphabet characters and decodes four characters back
 * into three bytes. The decoder filters through a 128-entry table in which everything outside the
 * alphabet is marked kSkip. The string overloads copy the text's bytes into Data and reuse the
 * data functions. Decoded text is returned only when it is valid UTF-8.
 */
#include "codec/json/base64.h"

#include <array>

#include "platform/foundation/utf8.h"

namespace talvenor {

using platform::Data;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kSkip = 0xFF;

// Built at compile time; every entry not set from the alphabet stays kSkip, so '=', whitespace and
// CR LF are all skipped alike.
constexpr auto kDecodeTable = [] {
  std::array<std::uint8_t, 128> table{};
  table.fill(kSkip);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = i;
  return table;
}();

}  // namespace

std::optional<std::string> base64EncodedStringWithWrapWidth(const Data& data, unsigned width) {
  const std::size_t n = data.size();
  const bool wrap = width >= 4;
  // Width 10 gives lines of 8; widths 1 to 3 leave wrap false, and w is then never read.
  const std::size_t w = width / 4 * 4;
  std::size_t capacity = n / 3 * 4 + 4;
  if (wrap) capacity += 2 * (capacity / w);
  std::string out;
  out.reserve(capacity);

  std::size_t i = 0;
  // With w = 76 the first line ends when out holds 76 characters (78 % 78 == 0), the second at 154
  // (156 % 78 == 0); data ending on a line boundary also ends with CR LF.
  for (; n - i >= 3; i += 3) {
    const std::uint8_t a = data[i], b = data[i + 1], c = data[i + 2];
    out.push_back(kAlphabet[a >> 2]);
    out.push_back(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    out.push_back(kAlphabet[((b & 0x0F) << 2) | (c >> 6)]);
    out.push_back(kAlphabet[c & 0x3F]);
    // Every line holds exactly w characters; a group ending a line ends it.
    if (wrap && (out.size() + 2) % (w + 2) == 0) out += "\r\n";
  }
  // Two leftover bytes give three characters and one '='. One byte, for example "M" (0x4D), gives
  // 19 and 16, that is "TQ", then "==".
  if (n - i == 2) {
    const std::uint8_t a = data[i], b = data[i + 1];
    out.push_back(kAlphabet[a >> 2]);
    out.push_back(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    out.push_back(kAlphabet[(b & 0x0F) << 2]);
    out.push_back('=');
  } else if (n - i == 1) {
    const std::uint8_t a = data[i];
    out.push_back(kAlphabet[a >> 2]);
    out.push_back(kAlphabet[(a & 0x03) << 4]);
    out += "==";
  }
  // Any non-empty input yields at least four characters, so only empty data ends here.
  if (out.size() < 4) return std::nullopt;
  return out;
}

std::optional<std::string> base64EncodedString(const Data& data) {
  return base64EncodedStringWithWrapWidth(data, 0);
}

std::optional<Data> dataWithBase64EncodedString(std::string_view text) {
  Data out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint8_t group[4];
  std::size_t collected = 0;
  for (char ch : text) {
    // Bytes of characters outside ASCII are skipped like any other byte
    // outside the alphabet; masking them to seven bits would turn the UTF-8
    // of "é" into the letter "C".
    const auto byte = static_cast<std::uint8_t>(ch);
    // Bytes 128 and above would index past the table.
    if (byte >= kDecodeTable.size()) continue;
    const std::uint8_t value = kDecodeTable[byte];
    if (value == kSkip) continue;
    group[collected++] = value;
    if (collected == 4) {
      // The shifts work on int, and the cast drops the bits above the low eight; for example,
      // group[1] << 4 keeps only its low four bits as the byte's high nibble.
      out.push_back(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
      out.push_back(static_cast<std::uint8_t>((group[1] << 4) | (group[2] >> 2)));
      out.push_back(static_cast<std::uint8_t>((group[2] << 6) | group[3]));
      collected = 0;
    }
  }
  // A leftover of one character carries only six bits, too few for a byte, and is dropped.
  // Decoding "TQ==" skips both '=' and leaves two values, 19 and 16, giving (19 << 2) | (16 >> 4)
  // = 77, the byte 0x4D.
  if (collected >= 2) out.push_back(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
  if (collected == 3) out.push_back(static_cast<std::uint8_t>((group[1] << 4) | (group[2] >> 2)));
  // Input with no alphabet characters, such as an empty string or only "=", decodes to nothing.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> stringWithBase64EncodedString(std::string_view text) {
  auto data = dataWithBase64EncodedString(text);
  if (!data) return std::nullopt;
  std::string decoded(data->begin(), data->end());
  if (!platform::utf8::isValid(decoded)) return std::nullopt;
  return decoded;
}

std::optional<std::string> base64EncodedStringWithWrapWidth(std::string_view text, unsigned width) {
  return base64EncodedStringWithWrapWidth(Data(text.begin(), text.end()), width);
}

std::optional<std::string> base64EncodedString(std::string_view text) {
  return base64EncodedStringWithWrapWidth(text, 0);
}

std::optional<std::string> base64DecodedString(std::string_view text) {
  return stringWithBase64EncodedString(text);
}

std::optional<Data> base64DecodedData(std::string_view text) {
  return dataWithBase64EncodedString(text);
}

}  // namespace talvenor
