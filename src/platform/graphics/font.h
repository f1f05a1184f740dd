// A font: a name and a point size, measured with the program's one
// deterministic metrics model instead of real glyph outlines, so that text
// layouts are the same on every machine:
//   - a character advances 1.0 x the size when it is CJK or full width
//     (East Asian Width "W" or "F") and 0.55 x the size otherwise;
//     bold faces are 5 % wider;
//   - a line is 1.2 x the size high, rounded up to a whole point;
//   - an underline is a twelfth of the size thick.
// Any non-empty name gives a font; a name containing "Bold" is a bold face.
//
// Thread safety: a plain value.
#pragma once

#include <string>
#include <string_view>

namespace talvenor::platform {

class Font final {
 public:
  Font(std::string name, double pointSize);

  // The font of that name and size (fontWithName:size:).
  static Font fontWithName(std::string_view name, double pointSize) { return Font(std::string(name), pointSize); }
  static Font systemFontOfSize(double pointSize);
  static Font boldSystemFontOfSize(double pointSize);
  static Font italicSystemFontOfSize(double pointSize);
  static double systemFontSize() { return 14; }
  static double smallSystemFontSize() { return 12; }
  static double labelFontSize() { return 17; }
  static double buttonFontSize() { return 18; }

  const std::string& fontName() const { return name_; }
  // The name up to the first "-" ("HelveticaNeue-Bold" -> "HelveticaNeue").
  std::string familyName() const;
  double pointSize() const { return pointSize_; }
  bool isBold() const { return bold_; }
  Font fontWithSize(double pointSize) const { return Font(name_, pointSize); }

  // Height of one line, in whole points.
  double lineHeight() const;
  // Distances above and below the baseline within the line (0.8 and 0.2 of
  // 1.2 x the size; the descender is negative).
  double ascender() const { return pointSize_ * 0.96; }
  double descender() const { return -pointSize_ * 0.24; }
  // Thickness of an underline or strike-out line: a twelfth of the size.
  double underlineThickness() const { return pointSize_ / 12; }
  // Advance of one character.
  double advanceOf(char32_t codePoint) const;
  // Advance of a whole text on one line.
  double widthOf(std::string_view text) const;

  bool operator==(const Font& other) const { return name_ == other.name_ && pointSize_ == other.pointSize_; }

 private:
  std::string name_;
  double pointSize_;
  bool bold_;
};

// Whether a character takes a full em in the metrics model.
bool isFullWidthCharacter(char32_t codePoint);

}  // namespace talvenor::platform
