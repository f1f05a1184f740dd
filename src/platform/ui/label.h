// A label: read-only text (plain or attributed) in a font, colour and
// alignment, on a number of lines with a line-break mode, laid out with the
// program's text metrics. Labels take no touches by default.
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

// Where a text shrunk to fit sits against the line: kept for the label's
// owners; the headless label draws every text on its baseline.
enum class BaselineAdjustment { AlignBaselines, AlignCenters, None };

class Label : public View {
 public:
  explicit Label(Rect frame = {});
  static std::shared_ptr<Label> create(Rect frame = {}) { return std::make_shared<Label>(frame); }

  // nil and "" differ only in what text() answers.
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  // The attributed form: set directly, or made from the plain text and the
  // label's font, colour and alignment.
  AttributedString attributedText() const;
  void setAttributedText(std::optional<AttributedString> text);
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  // 0 for as many lines as needed.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines) { numberOfLines_ = lines; }
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }
  // On one line, a text too wide for the label shows in a smaller size, down
  // to minimumScaleFactor x the font's size.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }
  // The older form of the smallest shrunk size, in points; stored only.
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size) { minimumFontSize_ = size; }
  BaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
  void setBaselineAdjustment(BaselineAdjustment adjustment) { baselineAdjustment_ = adjustment; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> c) { shadowColor_ = c; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { shadowOffset_ = s; }

  // Where the text goes within bounds on at most `numberOfLines` lines (0:
  // no limit): the laid-out text's size, at the bounds' origin.
  virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
  // Draws the text, centred vertically in rect, into the current context.
  virtual void drawTextInRect(const Rect& rect);
  // The lines as they show in the current bounds.
  TextLayout layoutInBounds() const;

  void drawRect(const Rect& rect) override;
  Size sizeThatFits(Size size) const override;
  void describeForDump(DumpAttributes& attributes) const override;

 private:
  TextLayout layoutText(const Rect& bounds, int numberOfLines) const;
  // The font the text shows in: smaller when it adjusts to fit the width.
  Font fittingFont(double width) const;

  std::optional<std::string> text_;
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::blackColor();
  std::optional<Color> highlightedTextColor_;
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  double minimumFontSize_ = 0;
  BaselineAdjustment baselineAdjustment_ = BaselineAdjustment::AlignBaselines;
  bool highlighted_ = false;
  bool enabled_ = true;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
};

}  // namespace talvenor::platform
