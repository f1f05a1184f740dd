/*
 * Builds and combines 2D affine matrices stored as a, b, c, d, tx, ty, with a point mapped to (a*x
 * + c*y + tx, b*x + d*y + ty). concat applies this transform first and then o. scale, rotate and
 * translate place the new step before this one.
 */
#include "platform/graphics/affine_transform.h"

#include <algorithm>
#include <cmath>

namespace talvenor::platform {

namespace {
// Sine and cosine with the exact values at quarter turns, so that a view
// turned by pi/2 keeps whole-number frames.
double snapped(double v) { return std::fabs(v) < 1e-12 ? 0 : v; }
}  // namespace

AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::makeRotation(double angle) {
  // At angle pi/2, cos comes out near 6e-17 and is snapped to 0, giving {0, 1, -1, 0}, which maps
  // (1, 0) to exactly (0, 1).
  double s = snapped(std::sin(angle)), c = snapped(std::cos(angle));
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
  return {a * o.a + b * o.c,         a * o.b + b * o.d,         c * o.a + d * o.c,
          c * o.b + d * o.d,         tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::scale(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotate(double angle) const { return makeRotation(angle).concat(*this); }
AffineTransform AffineTransform::translate(double x, double y) const {
  return makeTranslation(x, y).concat(*this);
}

AffineTransform AffineTransform::inverted() const {
  double det = a * d - b * c;
  // A singular matrix, with determinant zero, is returned as it is.
  if (det == 0) return *this;
  AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
  // The translation is the old one mapped through the inverted linear part and negated; for
  // example, scale 2 with tx 4 inverts to a = 0.5, tx = -2.
  r.tx = -(tx * r.a + ty * r.c);
  r.ty = -(tx * r.b + ty * r.d);
  return r;
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& r) const {
  if (r.isNull()) return r;
  Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  // The result is the bounding box of the four mapped corners: (0, 0, 2, 1) turned by pi/2 gives
  // (-1, 0, 1, 2).
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace talvenor::platform
