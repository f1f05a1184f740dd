/*
 * Builds a path as a list of PathElements, storing each shape as a single Rect or Arc element
 * rather than as segments. When the path is filled, stroked or clipped, that list goes to the
 * calling thread's current DrawingContext. bounds works from the same elements without drawing.
 */
#include "platform/graphics/bezier_path.h"

#include <numbers>

namespace talvenor::platform {

BezierPath BezierPath::pathWithRect(const Rect& rect) {
  BezierPath path;
  path.elements_.push_back({PathElement::Kind::Rect, {}, rect, 0, 0, 0, false});
  return path;
}

BezierPath BezierPath::pathWithRoundedRect(const Rect& rect, double cornerRadius) {
  BezierPath path;
  // The radius field carries the corner radius; pathWithRect leaves it 0.
  path.elements_.push_back({PathElement::Kind::Rect, {}, rect, cornerRadius, 0, 0, false});
  return path;
}

BezierPath BezierPath::pathWithOvalInRect(const Rect& rect) {
  BezierPath path;
  // An oval is one full-turn Arc that keeps its rect, since radius holds only half the width; a 40
  // by 20 rect stores radius 20.
  path.elements_.push_back({PathElement::Kind::Arc, Point{rect.midX(), rect.midY()}, rect, rect.width() / 2, 0,
                            2 * std::numbers::pi, false});
  return path;
}

BezierPath BezierPath::pathWithArcCenter(Point center, double radius, double startAngle, double endAngle,
                                         bool clockwise) {
  BezierPath path;
  path.addArc(center, radius, startAngle, endAngle, clockwise);
  return path;
}

void BezierPath::moveToPoint(Point p) { elements_.push_back({PathElement::Kind::MoveTo, p, {}, 0, 0, 0, false}); }
void BezierPath::addLineToPoint(Point p) { elements_.push_back({PathElement::Kind::LineTo, p, {}, 0, 0, 0, false}); }
void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  elements_.push_back({PathElement::Kind::Arc, center, {}, radius, startAngle, endAngle, clockwise});
}
void BezierPath::closePath() { elements_.push_back({PathElement::Kind::Close, {}, {}, 0, 0, 0, false}); }
void BezierPath::appendPath(const BezierPath& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

Rect BezierPath::bounds() const {
  Rect out = Rect::null();
  for (const PathElement& e : elements_) {
    switch (e.kind) {
      case PathElement::Kind::MoveTo:
      case PathElement::Kind::LineTo:
        out = out.unionWith(Rect(e.point, Size{}));
        break;
      case PathElement::Kind::Rect:
        out = out.unionWith(e.rect);
        break;
      // Arcs count as whole circles whatever their angles, so a centre (10, 10), radius 5 arc
      // bounds to (5, 5, 10, 10); an arc with a sized rect uses the rect.
      case PathElement::Kind::Arc:
        out = out.unionWith(e.rect.size != Size{} ? e.rect
                                                  : Rect(e.point.x - e.radius, e.point.y - e.radius, 2 * e.radius,
                                                         2 * e.radius));
        break;
      case PathElement::Kind::Close:
        break;
    }
  }
  // With no contributing element, out stays null and is answered as a zero rect.
  return out.isNull() ? Rect() : out;
}

void BezierPath::fill() const {
  DrawingContext* context = DrawingContext::current();
  if (!context) return;
  // beginPath drops any path already pending in the context, so only this path is drawn; colours
  // come from the context's state.
  context->beginPath();
  context->addPath(elements_);
  context->fillPath();
}

void BezierPath::stroke() const {
  DrawingContext* context = DrawingContext::current();
  if (!context) return;
  // Saved and restored so that this path's line width does not stay in force in the context.
  context->saveGState();
  context->setLineWidth(lineWidth_);
  context->beginPath();
  context->addPath(elements_);
  context->strokePath();
  context->restoreGState();
}

void BezierPath::addClip() const {
  DrawingContext* context = DrawingContext::current();
  if (!context) return;
  context->beginPath();
  context->addPath(elements_);
  context->clip();
}

}  // namespace talvenor::platform
