#include "platform/graphics/text_frame.h"

#include <cmath>

namespace talvenor::platform {

namespace {

// Laid-out text without a font of its own shows in 12 points.
TextLayoutOptions frameOptions(Size size) {
  TextLayoutOptions options;
  options.defaultFont = Font::systemFontOfSize(12);
  options.width = size.width;
  options.height = size.height;
  return options;
}

double limitOf(double dimension) {
  return dimension > 0 ? dimension : std::numeric_limits<double>::infinity();
}

}  // namespace

TextFrame TextFrame::make(const AttributedString& text, const Rect& area) {
  TextFrame frame;
  frame.area_ = area.standardized();
  if (frame.area_.isEmpty()) return frame;
  frame.lines_ = TextLayout::layout(text, frameOptions(frame.area_.size)).lines();
  return frame;
}

Size TextFrame::suggestFrameSize(const AttributedString& text, Size constraints) {
  return TextLayout::layout(text, frameOptions(Size{limitOf(constraints.width), limitOf(constraints.height)}))
      .size();
}

Point TextFrame::lineOrigin(const TextLine& line) const {
  return Point{line.origin.x, area_.height() - line.baseline()};
}

std::vector<Point> TextFrame::lineOrigins() const {
  std::vector<Point> origins;
  origins.reserve(lines_.size());
  for (const TextLine& line : lines_) origins.push_back(lineOrigin(line));
  return origins;
}

void TextFrame::draw(DrawingContext& context) const {
  for (const TextLine& line : lines_) {
    Point origin = lineOrigin(line);
    drawLine(line, Point{area_.minX() + origin.x, area_.minY() + origin.y}, context);
  }
}

void TextFrame::drawLine(const TextLine& line, Point origin, DrawingContext& context) {
  for (const GlyphRun& run : line.runs) {
    context.saveGState();
    context.setFont(run.attributes.font.value_or(Font::systemFontOfSize(12)));
    context.setFillColor(run.attributes.foregroundColor.value_or(Color::blackColor()));
    context.showTextAtBaseline(run.text, Point{origin.x + run.offset, origin.y}, run.attributes.underlineStyle);
    context.restoreGState();
  }
}

}  // namespace talvenor::platform
