// Points, sizes, rectangles and edge insets in points, with the platform's
// rectangle helpers (min/mid/max, inset, offset, union, intersection,
// integral, containment) and their text forms ("{{x, y}, {w, h}}").
//
// A rectangle may have a negative width or height; the helpers read it
// standardized, as the platform does. The null rectangle (no intersection)
// is Rect::null().
//
// Thread safety: plain values; safe to copy and read from any thread.
#pragma once

#include <optional>
#include <string>

namespace talvenor::platform {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
  Rect(Point o, Size s) : origin(o), size(s) {}
  bool operator==(const Rect&) const = default;

  // The rectangle that stands for "no rectangle" (an empty intersection).
  static Rect null();
  bool isNull() const;
  // True for a null rectangle or one of zero width or height.
  bool isEmpty() const;

  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;   // always >= 0
  double height() const;  // always >= 0

  Rect standardized() const;
  Rect insetBy(double dx, double dy) const;
  Rect offsetBy(double dx, double dy) const;
  // The smallest rectangle with whole-number coordinates holding this one.
  Rect integral() const;
  Rect unionWith(const Rect& other) const;
  Rect intersection(const Rect& other) const;  // null when they do not meet
  bool intersects(const Rect& other) const;
  bool containsPoint(Point p) const;  // minX <= x < maxX, likewise for y
  bool containsRect(const Rect& other) const;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// The rectangle shrunk by the insets (UIEdgeInsetsInsetRect).
Rect insetRect(const Rect& rect, const EdgeInsets& insets);

// Text forms: "{x, y}", "{w, h}", "{{x, y}, {w, h}}", "{top, left, bottom,
// right}", numbers in their shortest form. The parsers read those forms
// and answer nullopt for anything else.
std::string stringFromPoint(Point p);
std::string stringFromSize(Size s);
std::string stringFromRect(const Rect& r);
std::string stringFromEdgeInsets(const EdgeInsets& e);
std::optional<Point> pointFromString(const std::string& text);
std::optional<Size> sizeFromString(const std::string& text);
std::optional<Rect> rectFromString(const std::string& text);

}  // namespace talvenor::platform
