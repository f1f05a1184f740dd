// A path made of moves, lines, rectangles (optionally rounded), arcs and
// ovals, filled, stroked or used as a clip in the current drawing context
// (UIBezierPath). Nothing is rasterized: the context records the path.
//
// Thread safety: a plain value; fill, stroke and addClip use the calling
// thread's current context.
#pragma once

#include <vector>

#include "platform/graphics/drawing_context.h"

namespace talvenor::platform {

class BezierPath final {
 public:
  BezierPath() = default;
  static BezierPath pathWithRect(const Rect& rect);
  static BezierPath pathWithOvalInRect(const Rect& rect);
  static BezierPath pathWithRoundedRect(const Rect& rect, double cornerRadius);
  static BezierPath pathWithArcCenter(Point center, double radius, double startAngle, double endAngle,
                                      bool clockwise);

  void moveToPoint(Point p);
  void addLineToPoint(Point p);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void closePath();
  void appendPath(const BezierPath& other);
  bool isEmpty() const { return elements_.empty(); }
  const std::vector<PathElement>& elements() const { return elements_; }
  // The smallest rectangle holding every point, rectangle and arc circle.
  Rect bounds() const;

  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width) { lineWidth_ = width; }

  // Draw in DrawingContext::current() (no effect without one).
  void fill() const;
  void stroke() const;
  void addClip() const;

 private:
  std::vector<PathElement> elements_;
  double lineWidth_ = 1;
};

}  // namespace talvenor::platform
