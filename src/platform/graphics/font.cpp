/*
 * Implements the deterministic font metrics. Boldness is fixed once from the name at construction,
 * and the line height rounds 1.2 x the size up. widthOf decodes UTF-8 and sums the advances from
 * advanceOf, which asks ICU's East Asian Width property whether a character is wide.
 */
#include "platform/graphics/font.h"

#include <unicode/uchar.h>

#include <cmath>

#include "platform/foundation/utf8.h"

namespace talvenor::platform {

Font::Font(std::string name, double pointSize)
    : name_(std::move(name)), pointSize_(pointSize), bold_(name_.find("Bold") != std::string::npos) {}

Font Font::systemFontOfSize(double pointSize) { return Font("HelveticaNeue", pointSize); }
Font Font::boldSystemFontOfSize(double pointSize) { return Font("HelveticaNeue-Bold", pointSize); }
Font Font::italicSystemFontOfSize(double pointSize) { return Font("HelveticaNeue-Italic", pointSize); }

std::string Font::familyName() const { return name_.substr(0, name_.find('-')); }

double Font::lineHeight() const {
  // 1.2 x the size, rounded up; the small tolerance keeps 1.2 x 15 = 18
  // from becoming 19 through binary rounding.
  return std::ceil(pointSize_ * 1.2 - 1e-9);
}

bool isFullWidthCharacter(char32_t codePoint) {
  int width = u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

double Font::advanceOf(char32_t codePoint) const {
  // Line and paragraph breaks take no width, so a measured line that ends in a break is only as
  // wide as its visible text.
  if (codePoint == '\n' || codePoint == '\r' || codePoint == 0x2028 || codePoint == 0x2029) return 0;
  // For example, at 14 points "A" advances 0.55 x 14 = 7.7 (bold 8.085), and a wide CJK character
  // advances 14 (bold 14.7).
  double advance = (isFullWidthCharacter(codePoint) ? 1.0 : 0.55) * pointSize_;
  return bold_ ? advance * 1.05 : advance;
}

double Font::widthOf(std::string_view text) const {
  double width = 0;
  std::size_t index = 0;
  while (index < text.size()) {
    auto cp = utf8::decode(text, &index);
    // Bytes that do not decode are measured as the replacement character, so a damaged string
    // still gets a width.
    width += advanceOf(cp.value_or(utf8::kReplacementCharacter));
  }
  return width;
}

}  // namespace talvenor::platform
