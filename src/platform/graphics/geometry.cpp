/*
 * Implements rectangle arithmetic and the brace text forms. Every helper reads edges through
 * minX/maxX/minY/maxY, which swap the ends for a negative width or height, so its results come out
 * standardized. The null rectangle (infinite origin) passes unchanged through inset, offset and
 * integral, is ignored by union and makes an intersection null. Text is written with number and
 * braced and read back by numbersIn, which discards the braces, so only the count of numbers
 * decides what a string parses as.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <vector>

namespace talvenor::platform {

Rect Rect::null() {
  const double inf = std::numeric_limits<double>::infinity();
  // isNull tests only the origin, so any rectangle with an infinite x or y counts as null,
  // whatever its size.
  return Rect(inf, inf, 0, 0);
}

bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

// For example, x 10 with width -4 gives minX 6 and maxX 10; midX needs no branch, since 10 + -4 /
// 2 = 8 either way.
double Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
double Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
double Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

Rect Rect::standardized() const {
  if (isNull()) return *this;
  return Rect(minX(), minY(), width(), height());
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect s = standardized();
  // For example, {0, 0, 10, 4} inset by 3, 1 becomes {3, 1, 4, 2}, while an inset of 6 leaves
  // width -2 and gives null; negative insets grow the rectangle.
  Rect r(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect s = standardized();
  return Rect(s.origin.x + dx, s.origin.y + dy, s.size.width, s.size.height);
}

Rect Rect::integral() const {
  if (isNull()) return *this;
  Rect s = standardized();
  double x0 = std::floor(s.minX()), y0 = std::floor(s.minY());
  // For example, x 1.5 and width 2.2 span 1.5 to 3.7, which floors and ceils to x 1 and width 3.
  double x1 = std::ceil(s.maxX()), y1 = std::ceil(s.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& other) const {
  // Null acts as the identity, so folding rectangles into Rect::null() gives the bounds of the
  // others.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
  double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
  double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
  // Rectangles that only touch give x1 == x0, a zero-width but non-null result; intersects then
  // rejects it by its size.
  if (x1 < x0 || y1 < y0) return null();
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const {
  // Rectangles that only share an edge do not intersect.
  Rect i = intersection(other);
  return !i.isNull() && i.size.width > 0 && i.size.height > 0;
}

bool Rect::containsPoint(Point p) const {
  if (isNull()) return false;
  // Half-open bounds: a point on maxX or maxY lies outside, so two rectangles sharing an edge
  // never both contain it.
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::containsRect(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
  // Unlike insetBy, this neither standardizes nor turns an over-inset into null, so the width or
  // height can go negative.
  return Rect(rect.origin.x + insets.left, rect.origin.y + insets.top,
              rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom);
}

namespace {

std::string number(double v) {
  // Shortest text that reads back the same number.
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back exactly, such as 3.0 -> "3"
  // and 0.5 -> "0.5"; 64 characters hold any double.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

// "{a, b, ...}": the text form every geometry structure uses.
std::string braced(std::initializer_list<std::string> parts) {
  std::string text = "{";
  bool first = true;
  for (const std::string& part : parts) {
    if (!first) text += ", ";
    text += part;
    first = false;
  }
  text += "}";
  return text;
}

// Reads every number of a text made of numbers, braces, commas and spaces.
std::optional<std::vector<double>> numbersIn(const std::string& text) {
  std::vector<double> out;
  const char* p = text.c_str();
  while (*p) {
    if (*p == '{' || *p == '}' || *p == ',' || *p == ' ') {
      ++p;
      continue;
    }
    char* end = nullptr;
    // strtod also takes signs, exponents and leading whitespace, so "-1e2" reads as -100.
    double v = std::strtod(p, &end);
    // Any other character, such as a letter, stops strtod without progress and fails the whole
    // parse.
    if (end == p) return std::nullopt;
    out.push_back(v);
    p = end;
  }
  return out;
}

}  // namespace

std::string stringFromPoint(Point p) { return braced({number(p.x), number(p.y)}); }
std::string stringFromSize(Size s) { return braced({number(s.width), number(s.height)}); }
std::string stringFromRect(const Rect& r) { return braced({stringFromPoint(r.origin), stringFromSize(r.size)}); }
std::string stringFromEdgeInsets(const EdgeInsets& e) {
  return braced({number(e.top), number(e.left), number(e.bottom), number(e.right)});
}

std::optional<Point> pointFromString(const std::string& text) {
  auto n = numbersIn(text);
  // The braces are never matched, so "1 2" or "{{1}, {2}}" also read as a point; only the count of
  // two numbers is checked.
  if (!n || n->size() != 2) return std::nullopt;
  return Point{(*n)[0], (*n)[1]};
}

std::optional<Size> sizeFromString(const std::string& text) {
  auto n = numbersIn(text);
  if (!n || n->size() != 2) return std::nullopt;
  return Size{(*n)[0], (*n)[1]};
}

std::optional<Rect> rectFromString(const std::string& text) {
  auto n = numbersIn(text);
  if (!n || n->size() != 4) return std::nullopt;
  // The "{{x, y}, {w, h}}" form flattens to four numbers in the order x, y, width, height.
  return Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

}  // namespace talvenor::platform
