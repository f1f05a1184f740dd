/*
 * Records drawing calls as DrawOperations instead of pixels. Each drawing call snapshots the
 * current graphics state through operation(), so later state changes do not alter what was
 * recorded. Path calls gather elements in path_ until fillPath, strokePath or clip moves them into
 * an operation. Save and restore copy the whole state, and a thread-local stack of raw pointers
 * supplies current().
 */
#include "platform/graphics/drawing_context.h"

namespace talvenor::platform {

namespace {
// There is one stack per thread, and it points at contexts it does not own.
thread_local std::vector<DrawingContext*> contextStack;
}  // namespace

// Copies the whole state, including dash lengths and shadow; the pending path is not part of it,
// so restoring keeps path elements.
void DrawingContext::saveGState() { saved_.push_back(state_); }

void DrawingContext::restoreGState() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

// New steps apply before the current transform, so they act in user space.
void DrawingContext::translateCTM(double tx, double ty) { state_.ctm = state_.ctm.translate(tx, ty); }
void DrawingContext::scaleCTM(double sx, double sy) { state_.ctm = state_.ctm.scale(sx, sy); }
void DrawingContext::rotateCTM(double angle) { state_.ctm = state_.ctm.rotate(angle); }
// t is applied first and then the old transform, like the other CTM steps: with a ctm translating
// by (10, 0), concatenating a scale of 2 sends (1, 0) to (2, 0) and then to (12, 0).
void DrawingContext::concatCTM(const AffineTransform& t) { state_.ctm = t.concat(state_.ctm); }

void DrawingContext::moveToPoint(double x, double y) {
  path_.push_back({PathElement::Kind::MoveTo, Point{x, y}, {}, 0, 0, 0, false});
}
void DrawingContext::addLineToPoint(double x, double y) {
  path_.push_back({PathElement::Kind::LineTo, Point{x, y}, {}, 0, 0, 0, false});
}
void DrawingContext::addRect(const Rect& r) { path_.push_back({PathElement::Kind::Rect, {}, r, 0, 0, 0, false}); }
void DrawingContext::addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise) {
  path_.push_back({PathElement::Kind::Arc, Point{x, y}, {}, radius, startAngle, endAngle, clockwise});
}
void DrawingContext::addEllipseInRect(const Rect& r) {
  // Recorded as a full arc about the centre; the rectangle keeps the shape.
  path_.push_back({PathElement::Kind::Arc, Point{r.midX(), r.midY()}, r, r.width() / 2, 0, 6.283185307179586,
                   false});
}
void DrawingContext::addPath(const std::vector<PathElement>& elements) {
  path_.insert(path_.end(), elements.begin(), elements.end());
}

void DrawingContext::clip() {
  DrawOperation op = operation(DrawOperation::Kind::Clip);
  op.path = std::move(path_);
  // The path is cleared after the move because a moved-from vector is left in an unspecified
  // state; the next path starts empty.
  path_.clear();
  operations_.push_back(std::move(op));
}

void DrawingContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end) {
  DrawOperation op = operation(DrawOperation::Kind::LinearGradient);
  // The gradient neither reads nor clears the pending path, and the stops are copied in the order
  // given.
  op.stops = stops;
  op.point = start;
  op.endPoint = end;
  operations_.push_back(std::move(op));
}

void DrawingContext::closePath() { path_.push_back({PathElement::Kind::Close, {}, {}, 0, 0, 0, false}); }

// Every recorded operation takes the state at call time, font and text matrix included, even for
// kinds that do not use them.
DrawOperation DrawingContext::operation(DrawOperation::Kind kind) const {
  DrawOperation op;
  op.kind = kind;
  op.font = state_.font;
  op.fillColor = state_.fill;
  op.strokeColor = state_.stroke;
  op.lineWidth = state_.lineWidth;
  op.lineDash = state_.dash;
  op.lineDashPhase = state_.dashPhase;
  op.transform = state_.ctm;
  op.textMatrix = state_.textMatrix;
  op.shadow = state_.shadow;
  return op;
}

void DrawingContext::fillPath() {
  DrawOperation op = operation(DrawOperation::Kind::FillPath);
  op.path = std::move(path_);
  path_.clear();
  operations_.push_back(std::move(op));
}

void DrawingContext::strokePath() {
  DrawOperation op = operation(DrawOperation::Kind::StrokePath);
  op.path = std::move(path_);
  path_.clear();
  operations_.push_back(std::move(op));
}

// Immediate drawing leaves the pending path untouched.
void DrawingContext::fillRect(const Rect& r) {
  DrawOperation op = operation(DrawOperation::Kind::FillRect);
  op.rect = r;
  operations_.push_back(std::move(op));
}

void DrawingContext::strokeRect(const Rect& r) {
  DrawOperation op = operation(DrawOperation::Kind::StrokeRect);
  op.rect = r;
  operations_.push_back(std::move(op));
}

void DrawingContext::clearRect(const Rect& r) {
  DrawOperation op = operation(DrawOperation::Kind::ClearRect);
  op.rect = r;
  operations_.push_back(std::move(op));
}

void DrawingContext::drawImage(const Rect& r, const std::string& description) {
  DrawOperation op = operation(DrawOperation::Kind::Image);
  op.rect = r;
  op.text = description;
  operations_.push_back(std::move(op));
}

void DrawingContext::showTextAtPoint(const std::string& text, Point point) {
  DrawOperation op = operation(DrawOperation::Kind::Text);
  op.text = text;
  op.point = point;
  operations_.push_back(std::move(op));
}

void DrawingContext::showTextAtBaseline(const std::string& text, Point point, int underlineStyle) {
  DrawOperation op = operation(DrawOperation::Kind::Text);
  op.text = text;
  op.point = point;
  op.underlineStyle = underlineStyle;
  op.atBaseline = true;
  operations_.push_back(std::move(op));
}

// Answers the most recently pushed context of this thread.
DrawingContext* DrawingContext::current() { return contextStack.empty() ? nullptr : contextStack.back(); }
void DrawingContext::pushContext(DrawingContext* context) { contextStack.push_back(context); }
// Popping an empty stack is ignored.
void DrawingContext::popContext() {
  if (!contextStack.empty()) contextStack.pop_back();
}

}  // namespace talvenor::platform
