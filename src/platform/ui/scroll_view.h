// A scroll view: shows a window onto content larger than itself. The
// content offset is the bounds' origin; content size and insets give the
// range it may take. Programmatic changes of the offset are not clamped, as
// on the phone; a drag is, and so is a change of the insets while the
// offset rests (no drag, deceleration or animated scroll): the offset comes
// back into the new range, which is how a list pulled open for a refresh
// closes again when its top inset goes.
//
// Nothing moves by itself: animated scrolls, decelerations and zooms take
// their duration on the run loop clock, calling scrollViewDidScroll as the
// offset moves, then their end callback. simulateDrag plays a whole drag
// with the delegate calls in the platform's order:
//   willBeginDragging, didScroll (per move), willEndDragging (with the
//   target offset, which the delegate may change), didEndDragging(decelerate),
//   and when the offset still has to move: willBeginDecelerating,
//   didScroll..., didEndDecelerating.
// During a drag the offset stays within range unless the view bounces; a
// bouncing view follows the finger past an edge at half speed and comes
// back while decelerating. With paging, the drag ends on a whole page.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace talvenor::platform {

class ScrollView;
class Timer;

inline constexpr double kScrollAnimationDuration = 0.3;   // seconds
inline constexpr double kDecelerationDuration = 0.5;      // seconds
inline constexpr double kPagingDecelerationDuration = 0.3;  // seconds

// Delegate methods; all optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // velocity in points per millisecond, positive as the offset grows.
  virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point* targetContentOffset) {
    (void)velocity;
    (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, View* view) { (void)view; }
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) {
    (void)view;
    (void)scale;
  }
  virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {});
  ~ScrollView() override;

  // Non-owning: the delegate outlives the view or is reset.
  ScrollViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

  Size contentSize() const { return contentSize_; }
  // A different size is announced to contentSizeDidChange.
  void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset);
  // Animated: moves over kScrollAnimationDuration, then
  // scrollViewDidEndScrollingAnimation. Nothing happens when the offset is
  // already there.
  void setContentOffset(Point offset, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  // Animatable: inside an animation block the change is recorded on the
  // layer under "contentInset" (and a resting offset brought into the new
  // range under "bounds", so it moves with the insets).
  void setContentInset(EdgeInsets insets);
  EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(EdgeInsets insets) { indicatorInsets_ = insets; }
  // Scrolls as little as needed (within range) to show a rectangle of the
  // content.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // The offsets a drag may reach without bouncing.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Whether a drag moves the content along that direction: the content
  // (with its insets) is larger than the view, or the view always bounces.
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;

  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool on) { paging_ = on; }
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isTracking() const { return dragging_; }
  bool isZooming() const { return zooming_; }
  // Whether an animated scroll or a deceleration is running.
  bool isScrollAnimating() const { return motion_ != nullptr; }

  // ---- Zooming ----
  double zoomScale() const { return zoomScale_; }
  // Clamped to the limits; scales the delegate's view for zooming (none: no
  // effect) and the content size with it, then scrollViewDidZoom.
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double s) { minimumZoomScale_ = s; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double s) { maximumZoomScale_ = s; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool on) { bouncesZoom_ = on; }
  // Zooms so that the rectangle (in the zoomed view's coordinates) fills
  // the bounds, and scrolls to it.
  void zoomToRect(const Rect& rect, bool animated);

  // Plays a drag: the finger moves by `translation` in `steps` moves and
  // leaves with `velocity` (points per second, finger direction). Does
  // nothing when scrolling is disabled.
  void simulateDrag(Point translation, Point velocity = {}, int steps = 4);
  // A tap on the status bar: scrolls to the top when allowed.
  void simulateScrollToTop();

  void setBounds(const Rect& bounds) override;
  void describeForDump(DumpAttributes& attributes) const override;

 protected:
  // Called after the content offset changed (before the delegate hears).
  virtual void contentOffsetDidChange() {}
  // Called after the content size changed: the view tells itself, where the
  // platform's owners would observe the property.
  virtual void contentSizeDidChange(Size oldSize) { (void)oldSize; }

 private:
  Point clamped(Point offset) const;
  // Moves the offset to `target` over `duration` in a few steps, then runs
  // `done`.
  void moveTo(Point target, double duration, std::function<void()> done);
  // Decelerates to `target`, on into the range should the insets change
  // meanwhile, then scrollViewDidEndDecelerating.
  void decelerateTo(Point target);
  void stopMotion();
  void setScrollOffset(Point offset);

  ScrollViewDelegate* delegate_ = nullptr;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool paging_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool scrollEnabled_ = true;
  bool showsHorizontal_ = true;
  bool showsVertical_ = true;
  bool scrollsToTop_ = true;
  bool directionalLock_ = false;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  bool bouncesZoom_ = true;
  std::shared_ptr<Timer> motion_;
  bool releasing_ = false;  // the delegate hears of a drag's end; the bounce back is still to come
};

}  // namespace talvenor::platform
