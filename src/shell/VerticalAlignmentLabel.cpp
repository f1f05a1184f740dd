/*
 * Vertical alignment for a label works by taking the platform's text rectangle and moving only its
 * y origin; drawTextInRect recomputes that rectangle for the rect it is given, so setting the
 * alignment just needs a redraw. The free functions pad a plain label's text with line breaks
 * instead. For example, with a 20-point line and a limit of 4 lines, M is 80, and a 40-point text
 * gets floor(40/20) = 2 added lines.
 */
#include "shell/VerticalAlignmentLabel.h"

#include <cmath>
#include <string>

#include "platform/foundation/format.h"
#include "platform/ui/string_drawing.h"

namespace talvenor {

using platform::Rect;

void VerticalAlignmentLabel::setVerticalAlignment(int alignment) {
  verticalAlignment_ = alignment;
  setNeedsDisplay();
}

Rect VerticalAlignmentLabel::textRectForBounds(const Rect& bounds, int numberOfLines) const {
  Rect rect = Label::textRectForBounds(bounds, numberOfLines);
  switch (verticalAlignment_) {
    case VerticalAlignmentTop:
      rect.origin.y = bounds.origin.y;
      break;
    case VerticalAlignmentBottom:
      // For example, bounds at y 0 and 100 high with text 30 high put the text at y 70; the middle
      // case below puts it at 35.
      rect.origin.y = bounds.origin.y + bounds.size.height - rect.size.height;
      break;
    default:
      rect.origin.y = bounds.origin.y + (bounds.size.height - rect.size.height) / 2;
      break;
  }
  return rect;
}

void VerticalAlignmentLabel::drawTextInRect(const Rect& rect) {
  Label::drawTextInRect(textRectForBounds(rect, numberOfLines()));
}

namespace {

// How many lines of padding fill the label's line limit under its text.
int paddingLines(const platform::Label& label) {
  const double lineHeight = label.font().lineHeight();
  const double limitHeight = lineHeight * label.numberOfLines();
  const platform::Size textSize =
      platform::sizeWithFont(label.text().value_or(""), label.font(),
                             platform::Size{label.frame().size.width, limitHeight}, label.lineBreakMode());
  return static_cast<int>(std::floor((limitHeight - textSize.height) / lineHeight));
}

}  // namespace

void alignTop(platform::Label& label) {
  const int lines = paddingLines(label);
  if (lines < 1) return;
  std::string text = label.text().value_or("");
  // Each padding line is a break followed by a space, so the padding line has some content to
  // measure.
  for (int i = 0; i < lines; ++i) text += "\n ";
  label.setText(text);
}

void alignBottom(platform::Label& label) {
  const int lines = paddingLines(label);
  if (lines < 1) return;
  std::string text = label.text().value_or("");
  // The padding goes in front of the text, which pushes the text toward the bottom.
  for (int i = 0; i < lines; ++i) text = platform::format(" \n%@", text);
  label.setText(text);
}

}  // namespace talvenor
