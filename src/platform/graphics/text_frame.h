// Attributed text laid out over an area (a rectangle, or a path's bounding
// rectangle), as many whole lines as the area's height holds, and drawn
// into a drawing context. Line origins follow the drawing convention of
// laid-out text: the baseline's start, measured from the area's bottom-left
// corner with y growing upwards, so that a caller flips the context (move
// down by the height, scale y by -1) before drawing, and turns an origin
// back into top-down coordinates as height - y.
//
// Thread safety: a frame is a value; drawing uses the given context.
#pragma once

#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/bezier_path.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/text_layout.h"

namespace talvenor::platform {

class TextFrame final {
 public:
  // An area of zero width or height holds no line.
  static TextFrame make(const AttributedString& text, const Rect& area);
  static TextFrame make(const AttributedString& text, const BezierPath& path) { return make(text, path.bounds()); }

  // The size the text needs within `constraints` (a dimension of 0 or
  // less, or infinity, for no limit), before any rounding; only its first
  // `maximumLines` lines when that is not 0.
  static Size suggestFrameSize(const AttributedString& text, Size constraints, std::size_t maximumLines = 0);
  // The whole text on one line, cut to `width` at the head, the middle or
  // the tail (by `mode`; any other mode cuts the tail) with "…" when it is
  // wider. The token takes the attributes of the character next to the
  // cut.
  static TextLine truncatedLine(const AttributedString& text, double width, LineBreakMode mode);

  const Rect& area() const { return area_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  // Each line's baseline start, bottom-up from the area's bottom-left
  // corner.
  std::vector<Point> lineOrigins() const;
  Point lineOrigin(const TextLine& line) const;

  // Draws every line at its origin, offset by the area's origin, in the
  // context's current (already flipped) coordinates.
  void draw(DrawingContext& context) const;
  // Draws one line's runs with their baseline starting at `origin`; a
  // raised run (superscript 1) sits 0.47 x its ascent higher, a lowered one
  // (-1) 0.25 x its ascent lower.
  static void drawLine(const TextLine& line, Point origin, DrawingContext& context);
  // How far a run's baseline moves up for its superscript attribute (y
  // growing upwards).
  static double baselineShift(const GlyphRun& run);

 private:
  Rect area_;
  std::vector<TextLine> lines_;
};

}  // namespace talvenor::platform
