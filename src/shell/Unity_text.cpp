// Unity's colours, fonts, date texts, validators and escaping.
#include <cmath>
#include <utility>

#include "shell/Unity.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/regex.h"
#include "platform/foundation/text.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/device.h"

namespace talvenor {

using platform::Color;
using platform::Date;

namespace {

constexpr const char* kDateFormat = "yyyy-MM-dd";
constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";
constexpr const char* kMinuteFormat = "yyyy-MM-dd HH:mm";
constexpr const char* kFullSetPrefix = "[考研全套]";
constexpr const char* kPlainPrefix = "[3Zor]";
constexpr const char* kFreeSuffix = "[免费下载]";
// The address must be letters, digits, "_" or "-", then optional dotted word parts, "@", one or
// more "word." labels, and a final part of 2 to 5 word characters; surrounding whitespace is
// allowed.
constexpr const char* kEmailPattern = R"((^\s*([A-Za-z0-9_-]+(\.\w+)*@(\w+\.)+\w{2,5})\s*$))";
// Escaped by encodeURL besides what a URL never holds.
constexpr const char* kEncodeURLReserved = "!*'();:@&=+$,/?%#[]{}";

std::optional<Date> parse(std::string_view pattern, std::string_view text) {
  // A text that does not fit the pattern gives no date rather than a default.
  return platform::DateFormatter(pattern).dateFromString(text);
}

std::string print(std::string_view pattern, Date date) {
  return platform::DateFormatter(pattern).stringFromDate(date);
}

}  // namespace

Color Unity::getWhiteColor() {
  return Color::fromRGB255(255, 255, 255);
}
Color Unity::getGreenColor() {
  return Color::fromRGB255(0, 140, 137);
}
Color Unity::getRedColor() {
  return Color::fromRGB255(177, 0, 0);
}
Color Unity::getBackColor() {
  return Color::fromRGB255(245, 245, 245);
}
Color Unity::getTableItemSeleteColor() {
  return Color::fromRGB255(229, 229, 229);
}
Color Unity::getTextColor() {
  return Color::fromRGB255(49, 43, 34);
}
Color Unity::getPrefixColor() {
  return Color::fromRGB255(240, 29, 29);
}
Color Unity::getPostFixColor() {
  return Color::fromRGB255(0, 66, 124);
}
Color Unity::getMiddleColor() {
  return Color::fromRGB255(51, 51, 51);
}

Color Unity::getColor(std::string_view text) {
  std::string digits = platform::uppercaseString(
      platform::stringByTrimmingCharactersInSet(text, platform::CharacterSet::WhitespaceAndNewline));
  // Length is checked before any prefix is stripped, then checked again after stripping, so both
  // "#12345" and "0X12345" fall through to black.
  if (digits.size() < 6) return Color::blackColor();
  // Both prefixes are stripped when both are present, because "0X" is removed first and "#" is
  // checked afterwards.
  if (digits.starts_with("0X")) digits.erase(0, 2);
  if (digits.starts_with("#")) digits.erase(0, 1);
  if (digits.size() != 6) return Color::blackColor();
  int components[3];
  for (int i = 0; i < 3; ++i) {
    unsigned value = 0;
    // Each pair of hex digits becomes one channel. For example, "#1a2b3c" becomes "1A2B3C", which
    // gives red 26, green 43 and blue 60.
    for (char c : digits.substr(static_cast<std::size_t>(i) * 2, 2)) {
      value *= 16;
      if (c >= '0' && c <= '9') {
        value += static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        value += static_cast<unsigned>(c - 'A' + 10);
      } else {
        // Any character that is not a hex digit makes the whole colour black, not just that
        // channel.
        return Color::blackColor();
      }
    }
    components[i] = static_cast<int>(value);
  }
  return Color::fromRGB255(components[0], components[1], components[2]);
}

std::string Unity::getFontName() {
  return "HelveticaNeue";
}
double Unity::getFontSize() {
  return 14.0;
}

std::optional<Date> Unity::stringToDate(std::string_view text) {
  return parse(kDateFormat, text);
}
std::optional<Date> Unity::stringToTime(std::string_view text) {
  return parse(kTimeFormat, text);
}
std::optional<Date> Unity::stringToTimeMM(std::string_view text) {
  return parse(kMinuteFormat, text);
}
std::string Unity::dateToString(Date date) {
  return print(kDateFormat, date);
}
std::string Unity::timeToString(Date date) {
  return print(kTimeFormat, date);
}
std::string Unity::timeToMMString(Date date) {
  return print(kMinuteFormat, date);
}
std::string Unity::systemTime() {
  return timeToString(Date::now());
}
std::string Unity::systemTimeToMM() {
  return timeToMMString(Date::now());
}
std::string Unity::intToString(int value) {
  return platform::format("%d", value);
}

bool Unity::strToBool(const std::optional<std::string>& text) {
  if (!text) return false;
  // A missing text is false. Otherwise the text is true only when its integer value is exactly 1
  // and it is not the literal "false".
  return platform::Value(*text).integerValue() == 1 && *text != "false";
}

bool Unity::isBlankString(const platform::Value& value) {
  // Nil and null values count as blank, while non-string values such as numbers never do.
  if (value.isNilOrNull()) return true;
  const std::string* text = value.asString();
  if (!text) return false;
  return platform::stringByTrimmingCharactersInSet(*text, platform::CharacterSet::WhitespaceAndNewline).empty();
}

bool Unity::verfierEmail(std::string_view text) {
  return platform::textMatchesPattern(text, kEmailPattern);
}

bool Unity::verfierPwd(std::string_view text) {
  const std::size_t length = platform::utf16Length(text);
  // Length is counted in UTF-16 code units and must be 6 to 18 inclusive.
  return length >= 6 && length <= 18;
}

std::string Unity::encodeURL(std::string_view text) {
  return platform::addingPercentEscapes(text, {}, kEncodeURLReserved);
}

std::optional<std::string> Unity::decodeFromPercentEscapeString(std::string_view text) {
  // A "+" is turned into a space before percent decoding, so "a+b%2B" decodes to "a b+".
  return platform::removingPercentEscapes(platform::stringByReplacingOccurrencesOfString(text, "+", " "));
}

std::string Unity::getNewTitile(std::string_view name, bool isFullSetBook) {
  // The name between the decorations as it stands (no format to parse: a
  // list decorates a title per row).
  std::string title(isFullSetBook ? kFullSetPrefix : kPlainPrefix);
  title.append(name).append(kFreeSuffix);
  return title;
}

void Unity::refreshTheNewTypeTitle(platform::Label& label, std::string_view name, bool isFullSetBook) {
  std::string plainName(name);
  // Only the first occurrence of the suffix is removed from the name before decorating, so the
  // title then ends with a single suffix.
  const platform::Range free = platform::rangeOfString(plainName, kFreeSuffix);
  if (free.found()) {
    plainName =
        platform::substringToIndex(plainName, free.location) + platform::substringFromIndex(plainName, free.end());
  }
  std::string title = getNewTitile(plainName, isFullSetBook);

  // The full-set prefix is searched for first, then the plain one.
  platform::Range prefix = platform::rangeOfString(title, kFullSetPrefix);
  if (!prefix.found()) prefix = platform::rangeOfString(title, kPlainPrefix);
  // The suffix this title ends with, even when the name holds another one.
  const platform::Range suffix = platform::rangeOfString(title, kFreeSuffix, platform::kBackwardsSearch);
  platform::AttributedString coloured(std::move(title));  // the ranges above are all it needs of the text
  auto colourRange = [&coloured](platform::Range range, Color colour) {
    platform::TextAttributes attributes;
    attributes.foregroundColor = colour;
    coloured.addAttributes(attributes, range);
  };
  colourRange(prefix, getPrefixColor());
  // The middle colour covers everything from the end of the prefix to the start of the final
  // suffix, which is the name.
  colourRange(platform::Range{prefix.end(), suffix.location - prefix.end()}, getMiddleColor());
  colourRange(suffix, getPostFixColor());
  // The plain text is cleared before the attributed text is set.
  label.setText(std::nullopt);
  label.setAttributedText(std::move(coloured));
}

int Unity::currentVersion() {
  const double version = platform::Device::currentDevice().systemVersionNumber();
  // System 7 and later map to 2, 6.x to 1 and 5.x to 0. Anything below 5 maps to 3, so 6.1 gives
  // 1.
  if (version >= 7.0) return 2;
  if (version >= 6.0) return 1;
  if (version >= 5.0) return 0;
  return 3;
}

}  // namespace talvenor
