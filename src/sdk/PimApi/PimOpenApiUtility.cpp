/*
 * Converts between bytes, UTF-8 text and Base64, and checks or opens URLs through the shared
 * application. Encoding defers to the codec library's base64EncodedString. Decoding is done here
 * with a lookup table: unknown characters are dropped, the rest are grouped by four, and the
 * padding is trimmed. UTF8StringWithBase64String chains the decoder with a UTF-8 check, and
 * openURL asks canOpenURL before openURL so that a refused URL gets logged.
 */
#include "sdk/PimApi/PimOpenApiUtility.h"

#include <array>
#include <cstdint>

#include "codec/json/base64.h"
#include "platform/foundation/utf8.h"
#include "platform/ui/application.h"
#include "sdk/PimApi/PimApiLog.h"

namespace talvenor {

namespace {

// Table mark for bytes that are dropped before grouping.
constexpr int kSkipped = -1;

// The value of each byte in a Base64 text: 0-63 for the alphabet, 0 for
// the fill character "=", kSkipped for everything else.
const std::array<int, 256>& decodingTable() {
  // Built once, on first use, by an immediately invoked lambda; initialising a function-local
  // static is thread-safe.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> values{};
    values.fill(kSkipped);
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    // '=' counts toward the group size but adds zero bits; the trailing bytes it produces are
    // trimmed after the loop.
    values['='] = 0;
    return values;
  }();
  return table;
}

}  // namespace

std::string PimOpenApiUtility::base64EncodedStringWithData(const platform::Data& data) {
  // Empty input gives "" directly, and a failed encode also becomes "".
  if (data.empty()) return {};
  return base64EncodedString(data).value_or("");
}

std::optional<std::string> PimOpenApiUtility::base64EncodedStringWithUTF8String(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return base64EncodedStringWithData(platform::Data(text->begin(), text->end()));
}

std::optional<platform::Data> PimOpenApiUtility::dataWithBase64EncodedString(std::string_view text) {
  const std::array<int, 256>& table = decodingTable();
  std::string counted;  // the characters that count, in order
  counted.reserve(text.size());
  for (char c : text) {
    if (table[static_cast<unsigned char>(c)] != kSkipped) counted += c;
  }
  // Example: "TWE=" keeps 4 counted characters and decodes, while "TWE" keeps 3 and gives none.
  if (counted.empty() || counted.size() % 4 != 0) return std::nullopt;
  platform::Data bytes;
  bytes.reserve(counted.size() / 4 * 3);
  for (std::size_t i = 0; i < counted.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      // Four 6-bit values fill the low 24 bits: "TWE=" gives 19, 22, 4 and 0, so the bytes pushed
      // are 0x4D, 0x61 and 0x00.
      group = (group << 6) | static_cast<std::uint32_t>(table[static_cast<unsigned char>(counted[i + j])]);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    bytes.push_back(static_cast<std::uint8_t>(group));
  }
  const std::size_t last = counted.size() - 4;
  // Only the last group is checked: "==" drops two bytes and a single trailing "=" drops one, so
  // "TWE=" ends as the two bytes 0x4D 0x61.
  if (counted[last + 2] == '=') {
    bytes.resize(bytes.size() - 2);
  } else if (counted[last + 3] == '=') {
    bytes.resize(bytes.size() - 1);
  }
  return bytes;
}

std::optional<std::string> PimOpenApiUtility::UTF8StringWithBase64String(std::string_view text) {
  std::optional<platform::Data> bytes = dataWithBase64EncodedString(text);
  if (!bytes) return std::nullopt;
  std::string decoded(bytes->begin(), bytes->end());
  // Byte sequences that are not valid UTF-8 give none instead of being returned as raw text.
  if (!platform::utf8::isValid(decoded)) return std::nullopt;
  return decoded;
}

bool PimOpenApiUtility::canOpenURL(const std::optional<platform::URL>& url) {
  return url && platform::Application::sharedApplication()->canOpenURL(*url);
}

int PimOpenApiUtility::openURL(const std::optional<platform::URL>& url) {
  if (!url) return -1;
  auto application = platform::Application::sharedApplication();
  // openURL's true maps to 0 and its false maps to -1; the log line below is reached only when
  // canOpenURL says no.
  if (application->canOpenURL(*url)) return application->openURL(*url) ? 0 : -1;
  PIM_API_LOG("unable to open url:%@", url->absoluteString());
  return -1;
}

}  // namespace talvenor
