/*
 * Wraps TextLayout for drawing. make lays text out in the standardized area with a 12-point
 * default font, and lineOrigin turns each line's top-down position into a bottom-up baseline
 * origin. draw adds the area's origin and hands each line to drawLine, which saves and restores
 * the graphics state around every run so that one run's font and color never reach the next.
 * suggestFrameSize and truncatedLine run the same layout with unlimited dimensions or on a single
 * line.
 */
#include "platform/graphics/text_frame.h"

#include <cmath>
#include <limits>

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
  // Zero or negative becomes infinity, so the layout neither wraps nor drops lines in that
  // direction.
  return dimension > 0 ? dimension : std::numeric_limits<double>::infinity();
}

}  // namespace

double TextFrame::baselineShift(const GlyphRun& run) {
  // For example, a 14-point run has ascent 13.44, so a superscript rises 6.3168 and a subscript
  // drops 3.36.
  if (run.attributes.superscript > 0) return run.ascent * 0.47;
  if (run.attributes.superscript < 0) return -run.ascent * 0.25;
  return 0;
}

TextFrame TextFrame::make(const AttributedString& text, const Rect& area) {
  TextFrame frame;
  frame.area_ = area.standardized();
  // A null area or one of zero width or height skips layout and keeps no lines.
  if (frame.area_.isEmpty()) return frame;
  frame.lines_ = TextLayout::layout(text, frameOptions(frame.area_.size)).lines();
  return frame;
}

Size TextFrame::suggestFrameSize(const AttributedString& text, Size constraints, std::size_t maximumLines) {
  TextLayoutOptions options = frameOptions(Size{limitOf(constraints.width), limitOf(constraints.height)});
  options.maximumLines = maximumLines;
  return TextLayout::layout(text, options).size();
}

TextLine TextFrame::truncatedLine(const AttributedString& text, double width, LineBreakMode mode) {
  if (mode != LineBreakMode::TruncatingHead && mode != LineBreakMode::TruncatingMiddle) {
    // Any mode that does not truncate, such as word wrapping, is turned into a tail cut, so the
    // line always ends in a token when it is too wide.
    mode = LineBreakMode::TruncatingTail;
  }
  // The cut follows `mode` whatever the text's own paragraph styles say.
  AttributedString cut = text;
  for (const AttributedString::Run& run : text.runs()) {
    TextAttributes attributes = run.attributes;
    ParagraphStyle style = attributes.paragraphStyle.value_or(ParagraphStyle{});
    style.lineBreakMode = mode;
    attributes.paragraphStyle = style;
    // Working on a copy keeps each run's other attributes (font, color) and replaces only the
    // break mode over that run's range.
    cut.setAttributes(attributes, run.range);
  }
  TextLayoutOptions options = frameOptions(Size{width, std::numeric_limits<double>::infinity()});
  options.singleLine = true;
  TextLayout layout = TextLayout::layout(cut, options);
  if (layout.lines().empty()) return TextLine();
  TextLine line = layout.lines().front();
  // The layout may have shifted the line for indent or alignment; the origin is zeroed so the
  // caller places the line itself.
  line.origin = Point{};
  return line;
}

Point TextFrame::lineOrigin(const TextLine& line) const {
  // line.origin.y is measured downwards from the top; for example, in a 100-point-high area, a
  // line whose baseline() is 14 gets y 86 from the bottom.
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
    // Saving per run keeps the font and fill set here from leaking into later runs or into the
    // caller's drawing.
    context.saveGState();
    context.setFont(run.attributes.font.value_or(Font::systemFontOfSize(12)));
    context.setFillColor(run.attributes.foregroundColor.value_or(Color::blackColor()));
    // The shift is added because y grows upwards in the flipped context, so a positive shift
    // raises the run.
    context.showTextAtBaseline(run.text, Point{origin.x + run.offset, origin.y + baselineShift(run)},
                               run.attributes.underlineStyle);
    context.restoreGState();
  }
}

}  // namespace talvenor::platform
