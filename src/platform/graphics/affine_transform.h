// A 2-D affine transform (a b c d tx ty): x' = a x + c y + tx,
// y' = b x + d y + ty, as the platform composes them. Rotation angles are in
// radians; a positive angle turns clockwise on screen (y grows downwards).
//
// Thread safety: a plain value.
#pragma once

#include "platform/graphics/geometry.h"

namespace talvenor::platform {

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  bool operator==(const AffineTransform&) const = default;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeScale(double sx, double sy);
  static AffineTransform makeRotation(double angle);
  static AffineTransform makeTranslation(double tx, double ty);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // this followed by other (CGAffineTransformConcat(this, other)).
  AffineTransform concat(const AffineTransform& other) const;
  // The platform's "scale / rotate / translate" forms: the new step is
  // applied before this transform.
  AffineTransform scale(double sx, double sy) const;
  AffineTransform rotate(double angle) const;
  AffineTransform translate(double tx, double ty) const;
  // The inverse, or this transform unchanged when it cannot be inverted.
  AffineTransform inverted() const;

  Point apply(Point p) const;
  Size apply(Size s) const;  // without translation
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;
};

}  // namespace talvenor::platform
