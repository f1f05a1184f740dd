/*
 * Implements the scroll view's offset range, plain and animated scrolling, simulated drags (thrown
 * or paged), scroll-to-top and zooming. The offset is the bounds' origin, so every move goes
 * through setScrollOffset and setBounds, which report contentOffsetDidChange and then
 * scrollViewDidScroll only when the origin really changed. Animated scrolls and decelerations
 * share one repeating timer in motion_, stepped by moveTo. stopMotion cancels that timer and
 * clears decelerating_. The dragging_, releasing_ and decelerating_ flags tell setContentInset
 * when it must not pull the offset back into range.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/ui/view_animation.h"

namespace talvenor::platform {

namespace {
// An animated move sets the offset three times: at a third, at two thirds and at the target. Each
// tick comes duration/3 apart, so a 0.3 s scroll ticks every 0.1 s.
constexpr int kMotionSteps = 3;
// How far a released finger throws the content, per point-per-second of
// velocity (the platform's normal deceleration rate, 0.998 per ms).
constexpr double kThrowFactor = 0.998 / (1 - 0.998) / 1000;
// A release faster than this moves exactly one page on from where the drag began, wherever the
// finger let go.
constexpr double kPagingVelocityThreshold = 200;  // points per second
}  // namespace

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

// The motion timer captures `this`, so it is invalidated here before the view goes away.
ScrollView::~ScrollView() { stopMotion(); }

void ScrollView::setContentSize(Size size) {
  // An equal size returns early, so contentSizeDidChange hears only real changes.
  if (size == contentSize_) return;
  Size old = contentSize_;
  contentSize_ = size;
  contentSizeDidChange(old);
}

void ScrollView::setContentInset(EdgeInsets insets) {
  ViewAnimation::noteChange(*this, "contentInset");
  contentInset_ = insets;
  // While a drag, its release, a deceleration or an animated move is under way, the offset is left
  // where it is. The completion in decelerateTo brings it back into the new range later.
  if (dragging_ || releasing_ || decelerating_ || motion_) return;
  const Point offset = contentOffset();
  const Point inRange = clamped(offset);
  if (inRange != offset) setScrollOffset(inRange);
}

void ScrollView::setBounds(const Rect& bounds) {
  Point old = contentOffset();
  View::setBounds(bounds);
  // Comparing the origin before and after means that a change of size alone does not count as a
  // scroll.
  if (old != contentOffset()) {
    contentOffsetDidChange();
    if (delegate_) delegate_->scrollViewDidScroll(*this);
  }
}

void ScrollView::setScrollOffset(Point offset) {
  Rect b = bounds();
  b.origin = offset;
  setBounds(b);
}

// Sets the offset unclamped and leaves any running motion in place.
void ScrollView::setContentOffset(Point offset) { setScrollOffset(offset); }

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) {
    stopMotion();
    setScrollOffset(offset);
    return;
  }
  // An animated call to the current offset returns before stopMotion, so a motion already running
  // keeps going.
  if (offset == contentOffset()) return;
  stopMotion();
  moveTo(offset, kScrollAnimationDuration, [this] {
    if (delegate_) delegate_->scrollViewDidEndScrollingAnimation(*this);
  });
}

// 0 - inset rather than -inset: no inset must give +0, not -0.
Point ScrollView::minimumContentOffset() const { return Point{0 - contentInset_.left, 0 - contentInset_.top}; }

// Example: top inset 20, bottom 50, content height 1000, view height 400 gives a y range of -20 to
// 650. With content height 300 the maximum works out to -50, so it is raised to -20 and the range
// collapses to one point.
Point ScrollView::maximumContentOffset() const {
  Point min = minimumContentOffset();
  return Point{std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
               std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clamped(Point offset) const {
  Point min = minimumContentOffset(), max = maximumContentOffset();
  return Point{std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Point offset = contentOffset();
  Size size = bounds().size;
  // When the rectangle begins before the window, its start is aligned with the window's start.
  // When it ends past the window, its end is aligned, but never so far that its start leaves the
  // view. Example: height 400 and rect y 500..600 gives 200, while rect y 500..1000 gives 500.
  if (rect.minX() < offset.x) {
    offset.x = rect.minX();
  } else if (rect.maxX() > offset.x + size.width) {
    offset.x = std::min(rect.minX(), rect.maxX() - size.width);
  }
  if (rect.minY() < offset.y) {
    offset.y = rect.minY();
  } else if (rect.maxY() > offset.y + size.height) {
    offset.y = std::min(rect.minY(), rect.maxY() - size.height);
  }
  setContentOffset(clamped(offset), animated);
}

void ScrollView::stopMotion() {
  if (motion_) {
    motion_->invalidate();
    motion_.reset();
  }
  decelerating_ = false;
}

// The step count lives in a shared int because the repeating timer's callback works on its own
// copy of the captures. Positions are interpolated from the offset as it was when moveTo was
// called.
void ScrollView::moveTo(Point target, double duration, std::function<void()> done) {
  Point start = contentOffset();
  auto step = std::make_shared<int>(0);
  // The timer holds `this` only while it is valid: the destructor and every
  // new motion invalidate it.
  motion_ = Timer::create(duration / kMotionSteps, true, [this, start, target, step, done](Timer&) {
    int i = ++*step;
    double t = static_cast<double>(i) / kMotionSteps;
    if (i >= kMotionSteps) {
      auto keep = self<ScrollView>();
      // The timer is cleared before the final set and `done`. That way `done` can start a new
      // motion (decelerateTo does) without it being wiped out, and isScrollAnimating already reads
      // false.
      motion_->invalidate();
      motion_.reset();
      setScrollOffset(target);
      if (done) done();
      return;
    }
    setScrollOffset(Point{start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t});
  });
  RunLoop::main()->addTimer(motion_, kRunLoopCommonModes);
}

bool ScrollView::scrollsHorizontally() const {
  // The always-bounce flags count only while bounces_ is on. Example: content 320 wide with no
  // insets in a 320-wide view scrolls horizontally only if both flags are set.
  return contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() ||
         (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::scrollsVertically() const {
  return contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() ||
         (bounces_ && alwaysBounceVertical_);
}

void ScrollView::simulateDrag(Point translation, Point velocity, int steps) {
  if (!scrollEnabled_) return;
  auto keep = self<ScrollView>();
  stopMotion();
  dragging_ = true;
  if (delegate_) delegate_->scrollViewWillBeginDragging(*this);

  // Both axes and the range are taken once, at the start of the drag. An axis that does not scroll
  // keeps its starting coordinate throughout.
  bool horizontal = scrollsHorizontally(), vertical = scrollsVertically();
  Point start = contentOffset();
  Point min = minimumContentOffset(), max = maximumContentOffset();
  // Past an edge, a bouncing view follows the finger at half speed.
  auto follow = [&](double raw, double lo, double hi) {
    if (!bounces_) return std::clamp(raw, lo, hi);
    // Example: with lo 0, a raw offset of -40 shows at -20.
    if (raw < lo) return lo - (lo - raw) / 2;
    if (raw > hi) return hi + (raw - hi) / 2;
    return raw;
  };
  // At least one move is made, and t never divides by zero.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    Point p = start;
    // The offset moves against the finger: a finger moving right by 100 lowers x by 100.
    if (horizontal) p.x = follow(start.x - translation.x * t, min.x, max.x);
    if (vertical) p.y = follow(start.y - translation.y * t, min.y, max.y);
    setScrollOffset(p);
  }

  // Where the content comes to rest.
  Point offset = contentOffset();
  Point target = offset;
  if (paging_) {
    Size page = bounds().size;
    // The nearest page; a flick moves one page on from where the drag began.
    auto settle = [&](double at, double began, double v, double pageSize, double hi) {
      if (pageSize <= 0) return at;
      // Page 0 sits at offset 0. Example: page width 320 and hi 960 with the drag ending at 500
      // gives round(1.5625) = 2, so the target is 640.
      double page = std::round(std::clamp(at, 0.0, hi) / pageSize);
      double startPage = std::round(began / pageSize);
      if (v < -kPagingVelocityThreshold) {
        page = startPage + 1;
      } else if (v > kPagingVelocityThreshold) {
        page = startPage - 1;
      }
      // The 1e-9 keeps a last page that fits exactly, such as 960/320 = 3, from rounding down to
      // 2.
      double lastPage = std::floor(hi / pageSize + 1e-9);
      return std::clamp(page, 0.0, lastPage) * pageSize;
    };
    if (horizontal) target.x = settle(offset.x, start.x, velocity.x, page.width, max.x);
    if (vertical) target.y = settle(offset.y, start.y, velocity.y, page.height, max.y);
  } else {
    // kThrowFactor is 0.499 s. A finger leaving upward at 1000 points per second adds 499 points
    // to y before clamping.
    if (horizontal) target.x = offset.x - velocity.x * kThrowFactor;
    if (vertical) target.y = offset.y - velocity.y * kThrowFactor;
    target = clamped(target);
  }
  // Kept so that the code can tell later whether the delegate replaced the target.
  const Point proposed = target;
  if (delegate_) {
    // Converted to points per millisecond, with the sign flipped into the offset's direction.
    Point scrollVelocity{-velocity.x / 1000, -velocity.y / 1000};
    delegate_->scrollViewWillEndDragging(*this, scrollVelocity, &target);
  }
  // Measured against the range as it was before didEndDragging, when the delegate may still change
  // the insets.
  const bool pastEdge = clamped(offset) != offset;
  bool decelerate = target != offset;
  dragging_ = false;
  // While this flag is set, a setContentInset made by the delegate inside didEndDragging leaves
  // the offset alone. The bounce below does the move instead.
  releasing_ = true;
  if (delegate_) delegate_->scrollViewDidEndDragging(*this, decelerate);
  releasing_ = false;
  // A drag released past an edge bounces back to the edge of the range as
  // it is now: the delegate may have opened an inset there (a pulled list
  // held open while it refreshes).
  if (!paging_ && pastEdge && target == proposed) target = clamped(contentOffset());
  // When nothing remains to move, no deceleration callbacks are sent.
  if (target == contentOffset()) return;
  decelerating_ = true;
  if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
  decelerateTo(target);
}

void ScrollView::decelerateTo(Point target) {
  moveTo(target, paging_ ? kPagingDecelerationDuration : kDecelerationDuration, [this] {
    // The insets may have changed on the way (a refresh that finished while
    // the list bounced back): come back into the range as it is now.
    const Point inRange = clamped(contentOffset());
    // This repeats until the offset sits in the current range. Paging skips the check.
    if (!paging_ && inRange != contentOffset()) {
      decelerateTo(inRange);
      return;
    }
    decelerating_ = false;
    if (delegate_) delegate_->scrollViewDidEndDecelerating(*this);
  });
}

void ScrollView::simulateScrollToTop() {
  // The delegate is asked only when scrollsToTop_ is on. The x offset stays as it is.
  if (!scrollsToTop_ || (delegate_ && !delegate_->scrollViewShouldScrollToTop(*this))) return;
  auto keep = self<ScrollView>();
  Point top{contentOffset().x, minimumContentOffset().y};
  if (top == contentOffset()) return;
  stopMotion();
  moveTo(top, kScrollAnimationDuration, [this] {
    if (delegate_) delegate_->scrollViewDidScrollToTop(*this);
  });
}

// ---- Zooming ----

void ScrollView::setZoomScale(double scale, bool animated) {
  // The upper bound is raised to the minimum so that std::clamp never gets an inverted range.
  // Example: minimum 1 and maximum 0.5 give a fixed scale of 1.
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  auto view = delegate_ ? delegate_->viewForZoomingInScrollView(*this) : nullptr;
  // With no view, or with the same scale, nothing changes and the delegate hears nothing.
  if (!view || scale == zoomScale_) return;
  auto keep = self<ScrollView>();
  zoomScale_ = scale;
  view->setTransform(AffineTransform::makeScale(scale, scale));
  Size unscaled = view->bounds().size;
  Size scaled{unscaled.width * scale, unscaled.height * scale};
  view->setCenter(Point{scaled.width / 2, scaled.height / 2});
  setContentSize(scaled);
  delegate_->scrollViewDidZoom(*this);
  // The change is immediate in both cases; only the animated form sets zooming_ and sends
  // scrollViewDidEndZooming after kScrollAnimationDuration.
  if (!animated) return;
  zooming_ = true;
  std::weak_ptr<View> weakView = view;
  // Weak references let the timer end quietly if the scroll view is gone. If only the zoomed view
  // is gone, the delegate gets a null view. The scale reported is whatever zoomScale_ is when the
  // timer fires.
  auto timer = Timer::create(kScrollAnimationDuration, false, [weak = weak_from_this(), weakView](Timer&) {
    auto strong = std::static_pointer_cast<ScrollView>(weak.lock());
    if (!strong) return;
    strong->zooming_ = false;
    auto zoomed = weakView.lock();
    if (strong->delegate_) strong->delegate_->scrollViewDidEndZooming(*strong, zoomed.get(), strong->zoomScale_);
  });
  RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  // The rectangle is fitted whole. Example: bounds 320x480 and rect 160x160 give min(2, 3) = 2.
  double scale = std::min(bounds().width() / rect.width(), bounds().height() / rect.height());
  setZoomScale(scale, animated);
  // This uses zoomScale_ after the call above, which may have been clamped or left unchanged. The
  // offset always jumps without animation.
  setContentOffset(clamped(Point{rect.minX() * zoomScale_, rect.minY() * zoomScale_}), false);
}

void ScrollView::describeForDump(DumpAttributes& attributes) const {
  attributes.emplace_back("offset", stringFromPoint(contentOffset()));
  attributes.emplace_back("contentSize", stringFromSize(contentSize_));
  View::describeForDump(attributes);
}

}  // namespace talvenor::platform
