#include "platform/graphics/transform3d.h"

#include <cmath>

namespace talvenor::platform {

namespace {
// Exact zeros where the trigonometry leaves rounding dust, so that a half
// turn compares equal to its written-out matrix.
double snapped(double v) { return std::fabs(v) < 1e-12 ? 0 : v; }
}  // namespace

Transform3D Transform3D::makeRotation(double angle, double x, double y, double z) {
  double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) return identity();
  x /= length;
  y /= length;
  z /= length;
  double s = snapped(std::sin(angle)), c = snapped(std::cos(angle)), t = 1 - c;
  Transform3D r;
  // The rotation matrix about a unit axis, written for row vectors.
  r.m[0] = {snapped(t * x * x + c), snapped(t * x * y + z * s), snapped(t * x * z - y * s), 0};
  r.m[1] = {snapped(t * x * y - z * s), snapped(t * y * y + c), snapped(t * y * z + x * s), 0};
  r.m[2] = {snapped(t * x * z + y * s), snapped(t * y * z - x * s), snapped(t * z * z + c), 0};
  r.m[3] = {0, 0, 0, 1};
  return r;
}

}  // namespace talvenor::platform
