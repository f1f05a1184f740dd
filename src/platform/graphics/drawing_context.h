// A recording drawing context: instead of pixels it keeps the list of what
// was drawn (filled and stroked rectangles and paths, arcs, images, text at
// points, linear gradients), each with the colours and transform in force, so that drawn
// results can be tested. It keeps the platform's graphics state (fill and
// stroke colours, line width, current transform, text matrix) with
// save/restore, and builds paths from move/line/rectangle/arc elements.
//
// The current context is a per-thread stack (pushContext / popContext), as
// views drawing in drawRect: find it.
//
// Thread safety: a context is used by one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

namespace talvenor::platform {

struct PathElement {
  enum class Kind { MoveTo, LineTo, Rect, Arc, Close };
  Kind kind = Kind::MoveTo;
  Point point;       // MoveTo, LineTo; centre of an Arc
  Rect rect;         // Rect; the bounds of an ellipse's Arc
  double radius = 0; // Arc; the corner radius of a rounded Rect
  double startAngle = 0, endAngle = 0;
  bool clockwise = false;
};

// One colour stop of a gradient: its place from 0 (start) to 1 (end).
struct GradientStop {
  double location = 0;
  Color color;
  bool operator==(const GradientStop&) const = default;
};

// A shadow cast by what is drawn: offset and blur in points, and its colour
// (none: no shadow).
struct Shadow {
  Size offset;
  double blur = 0;
  std::optional<Color> color;
  bool operator==(const Shadow&) const = default;
};

struct DrawOperation {
  enum class Kind { FillRect, StrokeRect, ClearRect, FillPath, StrokePath, Clip, Image, Text, LinearGradient };
  Kind kind = Kind::FillRect;
  Rect rect;                          // rectangles and images (user space)
  std::vector<PathElement> path;      // paths
  Point point;                        // text origin; a gradient's start point (user space)
  Point endPoint;                     // a gradient's end point (user space)
  std::vector<GradientStop> stops;    // a gradient's colours, in the order given
  std::string text;                   // text, or the image's description
  Font font = Font::systemFontOfSize(17);
  Color fillColor;
  Color strokeColor;
  double lineWidth = 1;
  std::vector<double> lineDash;       // on and off lengths of a dashed stroke; empty: solid
  double lineDashPhase = 0;
  AffineTransform transform;          // user space to device space
  AffineTransform textMatrix;
  Shadow shadow;                      // in force when drawn
  int underlineStyle = 0;             // text: 0 none, 1 single
  bool atBaseline = false;            // text: point is its baseline origin
};

class DrawingContext final {
 public:
  explicit DrawingContext(Size size = {}) : size_(size) {}
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  Size size() const { return size_; }

  // ---- Graphics state ----
  void saveGState();
  void restoreGState();  // no effect with nothing saved
  void setFillColor(Color c) { state_.fill = c; }
  void setStrokeColor(Color c) { state_.stroke = c; }
  void setLineWidth(double w) { state_.lineWidth = w; }
  // Strokes dashed with these on and off lengths, starting `phase` into
  // the pattern (CGContextSetLineDash); no lengths: solid again.
  void setLineDash(double phase, std::vector<double> lengths) {
    state_.dashPhase = phase;
    state_.dash = std::move(lengths);
  }
  void setFont(const Font& f) { state_.font = f; }
  void translateCTM(double tx, double ty);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double angle);
  void concatCTM(const AffineTransform& t);
  AffineTransform currentTransform() const { return state_.ctm; }
  void setTextMatrix(const AffineTransform& t) { state_.textMatrix = t; }
  AffineTransform textMatrix() const { return state_.textMatrix; }
  Color fillColor() const { return state_.fill; }
  // The shadow of what is drawn next (CGContextSetShadowWithColor); part of
  // the saved state.
  void setShadowWithColor(Size offset, double blur, std::optional<Color> color) {
    state_.shadow = Shadow{offset, blur, color};
  }
  const Shadow& shadow() const { return state_.shadow; }
  Color strokeColor() const { return state_.stroke; }

  // ---- Paths ----
  void beginPath() { path_.clear(); }
  void moveToPoint(double x, double y);
  void addLineToPoint(double x, double y);
  void addRect(const Rect& r);
  void addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
  void addEllipseInRect(const Rect& r);
  void closePath();
  void addPath(const std::vector<PathElement>& elements);
  const std::vector<PathElement>& currentPath() const { return path_; }
  // Draw the current path and clear it.
  void fillPath();
  void strokePath();
  // Narrows drawing to the current path (recorded as a Clip operation; the
  // clip is part of the saved state only as a record).
  void clip();

  // ---- Immediate drawing ----
  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  void clearRect(const Rect& r);
  void drawImage(const Rect& r, const std::string& description);
  // Text whose line box starts at point, in the current font and fill
  // colour.
  void showTextAtPoint(const std::string& text, Point point);
  // Fills the clipped area with colours running from start to end
  // (CGContextDrawLinearGradient without extension past the ends).
  void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end);
  // Text whose baseline starts at point (laid-out lines draw so), with an
  // underline when underlineStyle is not 0.
  void showTextAtBaseline(const std::string& text, Point point, int underlineStyle = 0);

  const std::vector<DrawOperation>& operations() const { return operations_; }

  // The per-thread current context (UIGraphicsGetCurrentContext); nullptr
  // when none is pushed. The context must outlive its time on the stack.
  static DrawingContext* current();
  static void pushContext(DrawingContext* context);
  static void popContext();

 private:
  struct State {
    Color fill = Color::blackColor();
    Color stroke = Color::blackColor();
    double lineWidth = 1;
    std::vector<double> dash;
    double dashPhase = 0;
    Font font = Font::systemFontOfSize(17);
    AffineTransform ctm;
    AffineTransform textMatrix;
    Shadow shadow;
  };
  DrawOperation operation(DrawOperation::Kind kind) const;

  Size size_;
  State state_;
  std::vector<State> saved_;
  std::vector<PathElement> path_;
  std::vector<DrawOperation> operations_;
};

}  // namespace talvenor::platform
