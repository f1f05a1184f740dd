/*
 * Measures and draws text by handing it to TextLayout with options built for each call: one line
 * for the unconstrained and width-only forms, a width and height box for wrapping, and a
 * line-fragment flag test for the attributed forms. The font-based measures are rounded up to
 * whole points through ceilSize, while the attributed forms return the layout size unrounded, at
 * origin zero. Drawing lays out or measures first, then shows the text in the current
 * DrawingContext between a save and a restore, and returns the size even when no context is
 * current.
 */
#include "platform/ui/string_drawing.h"

#include <cmath>
#include <limits>

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/text_layout.h"

namespace talvenor::platform {

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// A zero or negative bound means no bound, so a constrained size of {200, 0} wraps at 200 points
// with unlimited height.
double limit(double v) { return v <= 0 ? kUnlimited : v; }

// Subtracting 1e-9 first keeps floating-point noise from adding a point: 20.0000000001 becomes 20,
// while 12.3 still becomes 13.
Size ceilSize(Size s) { return Size{std::ceil(s.width - 1e-9), std::ceil(s.height - 1e-9)}; }

}  // namespace

Size sizeWithFont(std::string_view text, const Font& font) {
  TextLayoutOptions options;
  options.singleLine = true;
  return ceilSize(TextLayout::layout(text, font, options).size());
}

Size sizeWithFont(std::string_view text, const Font& font, Size constrainedToSize, LineBreakMode lineBreakMode) {
  TextLayoutOptions options;
  options.width = limit(constrainedToSize.width);
  options.height = limit(constrainedToSize.height);
  options.lineBreakMode = lineBreakMode;
  return ceilSize(TextLayout::layout(text, font, options).size());
}

Size sizeWithFont(std::string_view text, const Font& font, double forWidth, LineBreakMode lineBreakMode) {
  TextLayoutOptions options;
  options.width = limit(forWidth);
  options.lineBreakMode = lineBreakMode;
  options.singleLine = true;
  return ceilSize(TextLayout::layout(text, font, options).size());
}

Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes) {
  // A zero size and no options take the single-line path of boundingRectWithSize.
  return boundingRectWithSize(AttributedString(std::string(text), attributes), Size{0, 0}, 0).size;
}

Rect boundingRectWithSize(std::string_view text, Size size, unsigned options, const TextAttributes& attributes) {
  return boundingRectWithSize(AttributedString(std::string(text), attributes), size, options);
}

Rect boundingRectWithSize(const AttributedString& text, Size size, unsigned options) {
  TextLayoutOptions layout;
  // Without the line-fragment flag the width and height are ignored and the text is measured as
  // one line; the truncation flag only counts when wrapping is asked for.
  if (options & kStringDrawingUsesLineFragmentOrigin) {
    layout.width = limit(size.width);
    if (options & kStringDrawingTruncatesLastVisibleLine) {
      layout.height = limit(size.height);
      layout.lineBreakMode = LineBreakMode::TruncatingTail;
    }
  } else {
    layout.singleLine = true;
  }
  return Rect(Point{}, TextLayout::layout(text, layout).size());
}

Size drawAtPoint(std::string_view text, Point point, const Font& font) {
  Size size = sizeWithFont(text, font);
  if (DrawingContext* context = DrawingContext::current()) {
    context->saveGState();
    context->setFont(font);
    context->showTextAtPoint(std::string(text), point);
    context->restoreGState();
  }
  return size;
}

Size drawInRect(std::string_view text, const Rect& rect, const Font& font, LineBreakMode lineBreakMode,
                TextAlignment alignment) {
  TextLayoutOptions options;
  options.width = rect.width();
  options.height = rect.height();
  options.lineBreakMode = lineBreakMode;
  options.alignment = alignment;
  TextLayout layout = TextLayout::layout(text, font, options);
  if (DrawingContext* context = DrawingContext::current()) {
    context->saveGState();
    context->setFont(font);
    for (const TextLine& line : layout.lines()) {
      // Each line's origin is relative to the rect, so it is shifted by the rect's top-left
      // corner.
      context->showTextAtPoint(line.text, Point{rect.minX() + line.origin.x, rect.minY() + line.origin.y});
    }
    context->restoreGState();
  }
  return ceilSize(layout.size());
}

}  // namespace talvenor::platform
