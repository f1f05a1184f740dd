/*
 * Implements the view tree: geometry held as a center, bounds and transform, with the frame
 * derived from them; strong child links and weak parent links; hit testing; coordinate conversion
 * through the root; and autoresizing. Adding or removing a subview runs the will-hooks before the
 * subview list changes and the did-hooks after it, and carries window moves through the whole
 * subtree. Geometry and appearance setters report each real change to the animation system before
 * storing it. A bounds size change autoresizes the children and marks the view for layout, which
 * layoutIfNeeded runs from the top down.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_animation.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

// A frame (10,20,100,50) gives center (60,45) and bounds (0,0,100,50).
View::View(Rect frame) : center_{frame.midX(), frame.midY()}, bounds_(0, 0, frame.width(), frame.height()) {}

View::~View() {
  // Clears each child's parent link, so a child still held elsewhere becomes a root.
  for (auto& subview : subviews_) subview->superview_.reset();
}

// ---- Geometry ----

Rect View::frame() const {
  // With an identity transform, a size of (100,50) and a center of (60,45) give the frame
  // (10,20,100,50).
  Rect local(-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height);
  return transform_.apply(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& frame) {
  // Only the frame's size reaches the bounds; the bounds origin is kept.
  Rect f = frame.standardized();
  setCenter(Point{f.midX(), f.midY()});
  Rect b = bounds_;
  b.size = f.size;
  setBounds(b);
}

void View::setBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  noteAnimatedChange("bounds");
  Size old = bounds_.size;
  bounds_ = bounds;
  // Only a size change notifies subclasses, autoresizes the children from the old size and marks
  // the view for layout; a change to the origin alone does none of these.
  if (old != bounds_.size) {
    boundsSizeDidChange(old);
    if (autoresizesSubviews_) resizeSubviews(old);
    needsLayout_ = true;
  }
}

void View::setCenter(Point center) {
  if (center == center_) return;
  noteAnimatedChange("position");
  center_ = center;
}

void View::setTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  noteAnimatedChange("transform");
  transform_ = transform;
}

// ---- Appearance ----

void View::setAlpha(double alpha) {
  // Alpha is stored as the layer's opacity, clamped, so 1.4 is stored as 1.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == layer_.opacity()) return;
  noteAnimatedChange("opacity");
  layer_.setOpacity(alpha);
}

// Unlike the other appearance setters, this one reports no animated change.
void View::setHidden(bool hidden) { hidden_ = hidden; }

void View::setBackgroundColor(std::optional<Color> color) {
  if (color == layer_.backgroundColor()) return;
  noteAnimatedChange("backgroundColor");
  layer_.setBackgroundColor(color);
}

void View::noteAnimatedChange(const char* keyPath) { ViewAnimation::noteChange(*this, keyPath); }

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Depth-first search, checking this view before its subviews and the subviews from back to
  // front; the first match wins.
  if (tag_ == tag) return self<View>();
  for (auto& subview : subviews_) {
    if (auto found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// ---- Hierarchy ----

Window* View::rootWindow() const {
  // Climbs to the topmost ancestor, which counts only when it is a window; a detached subtree
  // gives null.
  const View* v = this;
  while (auto parent = v->superview_.lock()) v = parent.get();
  return v->isWindow_ ? static_cast<Window*>(const_cast<View*>(v)) : nullptr;
}

std::shared_ptr<Window> View::window() const {
  Window* w = rootWindow();
  return w ? std::static_pointer_cast<Window>(w->shared_from_this()) : nullptr;
}

bool View::isDescendantOfView(const View* view) const {
  // A view counts as its own descendant.
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v == view) return true;
  }
  return false;
}

void View::moveToWindow(Window* oldWindow, Window* newWindow, bool before) {
  // When the window does not change, no hooks run anywhere in the subtree.
  if (oldWindow == newWindow) return;
  auto controller = controller_.lock();
  // In the before pass, the old window hears first, then the controller, then the view, and the
  // hooks run parent before child. In the after pass, didMoveToWindow runs parent first, and the
  // controller's hook runs once the whole subtree has moved.
  if (before) {
    if (oldWindow) oldWindow->viewWillLeaveWindow(this);
    if (controller) controller->viewWillMoveToWindow(newWindow);
    willMoveToWindow(newWindow);
  } else {
    didMoveToWindow();
  }
  // A copy: hooks may change the tree.
  auto children = subviews_;
  for (auto& child : children) child->moveToWindow(oldWindow, newWindow, before);
  if (!before && controller) controller->viewDidMoveToWindow();
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view || view.get() == this) return;
  // Both windows are read before anything changes, so the hooks get the true old and new windows.
  Window* oldWindow = view->rootWindow();
  Window* newWindow = rootWindow();
  if (view->superview_.lock().get() == this) {
    // Reordering within the same superview: no hooks.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    std::size_t current = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // Erasing shifts later views down: moving index 0 to index 3 among four views lands the view
    // at 2. The clamp sends any larger index to the end.
    if (index > current) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    return;
  }
  // Room for a few at once: most views that hold subviews hold several.
  if (subviews_.capacity() == 0) subviews_.reserve(4);
  std::shared_ptr<View> keep = view;
  view->willMoveToSuperview(this);
  view->moveToWindow(oldWindow, newWindow, true);
  // Detaches without notice because the will-hooks already ran above, so the old superview gets no
  // willRemoveSubview.
  view->detachFromSuperview(false);
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  // The parent link is set before the after pass, so the did-hooks see the new superview and
  // window.
  view->superview_ = self<View>();
  view->moveToWindow(oldWindow, newWindow, false);
  view->didMoveToSuperview();
  didAddSubview(view.get());
  needsLayout_ = true;
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) { attach(view, index); }

void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  // A sibling that is not found gives the end index, so the view goes to the front.
  attach(view, static_cast<std::size_t>(it - subviews_.begin()));
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  attach(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

// Reorders without running hooks or marking layout; a view that is not a subview is ignored.
void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
}

void View::exchangeSubviewAtIndex(std::size_t a, std::size_t b) {
  if (a < subviews_.size() && b < subviews_.size()) std::swap(subviews_[a], subviews_[b]);
}

void View::detachFromSuperview(bool notify) {
  auto parent = superview_.lock();
  if (!parent) return;
  // Keeps this view alive while it is erased from the parent's list, which may hold the last
  // strong reference to it.
  auto keep = self<View>();
  Window* oldWindow = rootWindow();
  if (notify) {
    // Without notify (as attach uses it), only the unlinking happens.
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    moveToWindow(oldWindow, nullptr, true);
  }
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  superview_.reset();
  if (notify) {
    moveToWindow(oldWindow, nullptr, false);
    didMoveToSuperview();
  }
}

void View::removeFromSuperview() { detachFromSuperview(true); }

// ---- Layout ----

void View::layoutIfNeeded() {
  // The flag is cleared before layoutSubviews, so a layout that marks the view again is handled on
  // the next pass.
  if (needsLayout_) {
    needsLayout_ = false;
    auto controller = controller_.lock();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  // The children are held while they lay out (a layout may change the
  // list); a single child, the common case, without copying the list.
  if (subviews_.size() == 1) {
    const std::shared_ptr<View> child = subviews_.front();
    child->layoutIfNeeded();
    return;
  }
  auto children = subviews_;
  for (auto& child : children) child->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
  // Keeps the frame origin and applies the fitted size; the base sizeThatFits returns the current
  // size.
  Size fitted = sizeThatFits(bounds_.size);
  Rect f = frame();
  setFrame(Rect(f.origin, fitted));
}

namespace {

// Shares a change of the superview's size among the flexible parts of one
// axis (margin before, size, margin after) in proportion to their sizes,
// equally when they are all zero.
void distribute(double delta, bool flexBefore, bool flexSize, bool flexAfter, double before, double size,
                double after, double* outBefore, double* outSize) {
  *outBefore = before;
  *outSize = size;
  // Only flexible parts count: a delta of 30 with a flexible left margin of 10 and a width of 20
  // gives +10 and +20.
  double total = (flexBefore ? before : 0) + (flexSize ? size : 0) + (flexAfter ? after : 0);
  int count = flexBefore + flexSize + flexAfter;
  // With no flexible part, the child keeps its position and size on this axis.
  if (count == 0) return;
  auto share = [&](bool flex, double part) {
    if (!flex) return 0.0;
    return total > 0 ? delta * part / total : delta / count;
  };
  *outBefore = before + share(flexBefore, before);
  *outSize = std::max(0.0, size + share(flexSize, size));
}

}  // namespace

void View::resizeSubviews(Size oldSize) {
  double dw = bounds_.size.width - oldSize.width;
  double dh = bounds_.size.height - oldSize.height;
  for (auto& child : subviews_) {
    unsigned m = child->autoresizingMask_;
    // Children with no mask are skipped; the others are reframed from their margins measured
    // against the old size.
    if (m == kAutoresizingNone) continue;
    Rect f = child->frame();
    double x, w, y, h;
    distribute(dw, m & kAutoresizingFlexibleLeftMargin, m & kAutoresizingFlexibleWidth,
               m & kAutoresizingFlexibleRightMargin, f.origin.x, f.size.width,
               oldSize.width - f.origin.x - f.size.width, &x, &w);
    distribute(dh, m & kAutoresizingFlexibleTopMargin, m & kAutoresizingFlexibleHeight,
               m & kAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height,
               oldSize.height - f.origin.y - f.size.height, &y, &h);
    child->setFrame(Rect(x, y, w, h));
  }
}

// ---- Drawing ----

std::vector<DrawOperation> View::drawnOperations() {
  DrawingContext context(bounds_.size);
  // drawRect finds this context as the current one; it is popped before the recorded operations
  // are returned.
  DrawingContext::pushContext(&context);
  drawRect(Rect(Point{}, bounds_.size));
  DrawingContext::popContext();
  needsDisplay_ = false;
  return context.operations();
}

// ---- Hit testing and coordinates ----

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
  // Hidden views, views without user interaction and views with alpha below 0.01 are skipped
  // together with their whole subtree.
  if (hidden_ || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  if (!pointInside(point, event)) return nullptr;
  // Subviews are tried from last to first, each with the point converted into its own coordinates;
  // if none is hit, this view is.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto child = *it;
    if (auto hit = child->hitTest(child->fromSuperview(point), event)) return hit;
  }
  return self<View>();
}

bool View::pointInside(Point point, const Event*) const { return bounds_.containsPoint(point); }

Point View::toSuperview(Point p) const {
  // Bounds (0,0,100,50) with center (60,45) and no transform turn the point (0,0) into (10,20).
  Point relative{p.x - bounds_.origin.x - bounds_.size.width / 2, p.y - bounds_.origin.y - bounds_.size.height / 2};
  Point turned = transform_.apply(relative);
  return Point{turned.x + center_.x, turned.y + center_.y};
}

Point View::fromSuperview(Point p) const {
  // Reverses toSuperview: subtracts the center, undoes the transform, then adds back the bounds
  // origin and half the size.
  Point relative = transform_.inverted().apply(Point{p.x - center_.x, p.y - center_.y});
  return Point{relative.x + bounds_.origin.x + bounds_.size.width / 2,
               relative.y + bounds_.origin.y + bounds_.size.height / 2};
}

// The root of the tree (a window) is the common space. A window's own
// frame places it on the screen, so the root's coordinates are the root's
// bounds coordinates.
Point View::toRoot(Point p) const {
  const View* v = this;
  while (auto parent = v->superview_.lock()) {
    p = v->toSuperview(p);
    v = parent.get();
  }
  return p;
}

Point View::fromRoot(Point p) const {
  std::vector<const View*> chain;
  // Collects every view below the root, then converts from the outermost one inward.
  for (const View* v = this; v->superview_.lock(); v = v->superview_.lock().get()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
  return p;
}

Point View::convertPointToView(Point point, const View* view) const {
  Point root = toRoot(point);
  // A null view stands for the root's coordinates.
  return view ? view->fromRoot(root) : root;
}

Point View::convertPointFromView(Point point, const View* view) const {
  Point root = view ? view->toRoot(point) : point;
  return fromRoot(root);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
  Point a = convertPointToView(Point{rect.minX(), rect.minY()}, view);
  Point b = convertPointToView(Point{rect.maxX(), rect.maxY()}, view);
  Point c = convertPointToView(Point{rect.maxX(), rect.minY()}, view);
  Point d = convertPointToView(Point{rect.minX(), rect.maxY()}, view);
  // Converts all four corners and returns the box around them, since a transform can rotate the
  // rectangle.
  double x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
  double y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
  Point corners[4] = {convertPointFromView(Point{rect.minX(), rect.minY()}, view),
                      convertPointFromView(Point{rect.maxX(), rect.maxY()}, view),
                      convertPointFromView(Point{rect.maxX(), rect.minY()}, view),
                      convertPointFromView(Point{rect.minX(), rect.maxY()}, view)};
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// ---- Gestures ----

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer belongs to one view at a time, so it is removed from its previous view first.
  if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer.get());
  recognizers_.push_back(recognizer);
  recognizer->setView(self<View>());
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->setView(nullptr);
  recognizers_.erase(it);
}

// ---- Responder chain and dump ----

std::shared_ptr<Responder> View::nextResponder() const {
  // A live controller comes before the superview in the responder chain.
  if (auto controller = controller_.lock()) return controller;
  return superview_.lock();
}

void View::describeForDump(DumpAttributes& attributes) const {
  if (!accessibilityLabel_.empty()) attributes.emplace_back("accessibility", accessibilityLabel_);
}

}  // namespace talvenor::platform
