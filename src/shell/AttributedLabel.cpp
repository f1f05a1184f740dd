/*
 * Draws a label's text from an attributed copy. setText rebuilds the copy with the wrapping
 * paragraph style, and the colour, font and underline setters add attributes to ranges checked by
 * rangeWithin. drawRect lays the copy out in the bounds and draws it line by line. Because setText
 * discards all range attributes, set the text first.
 */
#include "shell/AttributedLabel.h"

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/text_layout.h"

namespace talvenor {

using platform::Range;
using platform::TextAttributes;

namespace {
constexpr double kLineSpacing = 5.0;
}  // namespace

AttributedLabel::AttributedLabel(platform::Rect frame) : Label(frame) {
  setBackgroundColor(platform::Color::clearColor());
}

void AttributedLabel::setText(std::optional<std::string> text) {
  // The base label keeps the plain text too; drawRect uses the label's font as the layout default.
  Label::setText(text);
  if (!text) {
    attString_.reset();
    return;
  }
  TextAttributes paragraph;
  paragraph.paragraphStyle =
      platform::ParagraphStyle{platform::LineBreakMode::WordWrap, platform::TextAlignment::Left, kLineSpacing};
  attString_ = platform::AttributedString(*text, paragraph);
}

std::optional<Range> AttributedLabel::rangeWithin(long index, long length) const {
  if (!attString_) return std::nullopt;
  const long textLength = static_cast<long>(attString_->length());
  // With a 10-unit text, index 9 length 1 passes, index 8 length 3 ends at 11 and is rejected, and
  // index 10 is rejected even with length 0; an empty text rejects every index.
  if (index < 0 || index > textLength - 1 || length < 0 || index + length > textLength) return std::nullopt;
  return Range{static_cast<std::size_t>(index), static_cast<std::size_t>(length)};
}

void AttributedLabel::addAttributes(const TextAttributes& attributes, long index, long length) {
  if (auto range = rangeWithin(index, length)) attString_->addAttributes(attributes, *range);
}

void AttributedLabel::setColor(platform::Color color, long index, long length) {
  TextAttributes attributes;
  attributes.foregroundColor = color;
  addAttributes(attributes, index, length);
}

void AttributedLabel::setFont(const platform::Font& font, long index, long length) {
  TextAttributes attributes;
  // A font rebuilt from the given font's name and point size is stored.
  attributes.font = platform::Font::fontWithName(font.fontName(), font.pointSize());
  addAttributes(attributes, index, length);
}

void AttributedLabel::setStyle(int underlineStyle, long index, long length) {
  TextAttributes attributes;
  attributes.underlineStyle = underlineStyle;
  addAttributes(attributes, index, length);
}

void AttributedLabel::setTextView(const std::string&, const std::string&) {}

void AttributedLabel::drawRect(const platform::Rect&) {
  platform::DrawingContext* context = platform::DrawingContext::current();
  if (!context || !attString_) return;
  const platform::Rect box = bounds();
  context->setTextMatrix(platform::AffineTransform::identity());
  // Translating by the height and then scaling y by -1 flips the context; the text matrix starts
  // from identity whatever earlier drawing left.
  context->translateCTM(0, box.size.height);
  context->scaleCTM(1, -1);

  platform::TextLayoutOptions options;
  options.width = box.size.width;
  options.height = box.size.height;
  options.defaultFont = font();
  const platform::TextLayout layout = platform::TextLayout::layout(*attString_, options);
  for (const platform::TextLine& line : layout.lines()) {
    // Line origins of the flipped space: measured up from the bottom.
    context->showTextAtPoint(
        line.text, platform::Point{box.origin.x + line.origin.x, box.size.height - line.origin.y - line.height});
  }
}

}  // namespace talvenor
