// A 3-D transform of a layer: a 4 x 4 matrix in the platform's row-vector
// convention (m41 m42 m43 are the translation). Layers are turned with it
// about an axis; the rest of the drawing works with 2-D affine transforms.
//
// Thread safety: a plain value.
#pragma once

#include <array>

namespace talvenor::platform {

struct Transform3D {
  // Rows m11..m14, m21..m24, m31..m34, m41..m44.
  std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  bool operator==(const Transform3D&) const = default;

  static Transform3D identity() { return {}; }
  // A turn by `angle` radians about the axis (x, y, z); a zero axis gives
  // the identity. Quarter turns come out exact.
  static Transform3D makeRotation(double angle, double x, double y, double z);

  bool isIdentity() const { return *this == Transform3D{}; }
};

}  // namespace talvenor::platform
