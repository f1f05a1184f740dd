// A view: a rectangle of the screen that holds its own state (geometry,
// transform, alpha, hidden, tag, colours), owns its subviews and draws
// into a recording context. The tree owns children strongly; superview and
// the owning controller are weak.
//
// Geometry follows the platform: a view keeps its center (in superview
// coordinates), bounds and transform; frame is derived from them. Changing
// the bounds' size resizes subviews by their autoresizing masks and marks
// the view for layout; layoutIfNeeded runs layoutSubviews.
//
// Changes made inside an animation block (see view_animation.h) take their
// final value at once and are recorded on the layer for the duration.
//
// Views are always owned by a shared_ptr (make them with std::make_shared or
// create()): the tree, the hooks and the animations hand them out.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/layer.h"
#include "platform/ui/responder.h"

namespace talvenor::platform {

class GestureRecognizer;
class ViewController;
class Window;

enum class ContentMode {
  ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
  TopLeft, TopRight, BottomLeft, BottomRight,
};

// Autoresizing mask bits.
enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kAutoresizingFlexibleLeftMargin = 1 << 0,
  kAutoresizingFlexibleWidth = 1 << 1,
  kAutoresizingFlexibleRightMargin = 1 << 2,
  kAutoresizingFlexibleTopMargin = 1 << 3,
  kAutoresizingFlexibleHeight = 1 << 4,
  kAutoresizingFlexibleBottomMargin = 1 << 5,
};

// Animation option bits (curves, transitions, behaviour).
enum AnimationOptions : unsigned {
  kAnimationOptionLayoutSubviews = 1 << 0,
  kAnimationOptionAllowUserInteraction = 1 << 1,
  kAnimationOptionBeginFromCurrentState = 1 << 2,
  kAnimationOptionRepeat = 1 << 3,
  kAnimationOptionAutoreverse = 1 << 4,
  kAnimationOptionShowHideTransitionViews = 1 << 8,
  kAnimationOptionCurveEaseInOut = 0 << 16,
  kAnimationOptionCurveEaseIn = 1 << 16,
  kAnimationOptionCurveEaseOut = 2 << 16,
  kAnimationOptionCurveLinear = 3 << 16,
  kAnimationOptionTransitionNone = 0 << 20,
  kAnimationOptionTransitionFlipFromLeft = 1 << 20,
  kAnimationOptionTransitionFlipFromRight = 2 << 20,
  kAnimationOptionTransitionCurlUp = 3 << 20,
  kAnimationOptionTransitionCurlDown = 4 << 20,
  kAnimationOptionTransitionCrossDissolve = 5 << 20,
  kAnimationOptionTransitionFlipFromTop = 6 << 20,
  kAnimationOptionTransitionFlipFromBottom = 7 << 20,
};

// One "key=value" of a view's line in the screen dump. Keys "text",
// "title", "placeholder" and "accessibility" are what the driver searches.
using DumpAttributes = std::vector<std::pair<std::string, std::string>>;

class View : public Responder {
 public:
  explicit View(Rect frame = {});
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  static std::shared_ptr<View> create(Rect frame = {}) { return std::make_shared<View>(frame); }

  // ---- Geometry ----
  Rect frame() const;
  // With a non-identity transform the frame sets the center and the
  // bounds' size from the untransformed rectangle.
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);

  // ---- Appearance ----
  double alpha() const { return layer_.opacity(); }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  std::optional<Color> backgroundColor() const { return layer_.backgroundColor(); }
  virtual void setBackgroundColor(std::optional<Color> color);
  bool clipsToBounds() const { return layer_.masksToBounds(); }
  void setClipsToBounds(bool on) { layer_.setMasksToBounds(on); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool on) { opaque_ = on; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  std::optional<Color> tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }

  // ---- Identity ----
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view or the first descendant (depth first, in subview order)
  // with the tag; nullptr when none.
  std::shared_ptr<View> viewWithTag(int tag);
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

  // ---- Interaction ----
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }

  // ---- Hierarchy ----
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Adds on top; a view already elsewhere is moved.
  void addSubview(const std::shared_ptr<View>& view);
  // Index past the end adds on top.
  void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const View* sibling);
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubviewAtIndex(std::size_t a, std::size_t b);
  void removeFromSuperview();
  bool isDescendantOfView(const View* view) const;
  // The window the view is in, or nullptr.
  std::shared_ptr<Window> window() const;

  // ---- Hooks ----
  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) { (void)subview; }
  virtual void willRemoveSubview(View* subview) { (void)subview; }

  // ---- Layout ----
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Runs layoutSubviews when marked, then the subviews' pending layout.
  void layoutIfNeeded();
  // The size that suits the content within `size`; the current size for a
  // plain view.
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();

  // ---- Drawing ----
  // Draws the view's own content into DrawingContext::current().
  virtual void drawRect(const Rect& rect) { (void)rect; }
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  // Runs drawRect on a fresh recording context the size of the bounds and
  // answers what was drawn.
  std::vector<DrawOperation> drawnOperations();

  // ---- Hit testing and coordinates ----
  // The deepest visible, interactive descendant (or this view) under the
  // point, given in this view's coordinates; nullptr when none.
  virtual std::shared_ptr<View> hitTest(Point point, const Event* event);
  virtual bool pointInside(Point point, const Event* event) const;
  // Coordinates between views of one tree; nullptr stands for the window
  // (the root of the tree).
  Point convertPointToView(Point point, const View* view) const;
  Point convertPointFromView(Point point, const View* view) const;
  Rect convertRectToView(const Rect& rect, const View* view) const;
  Rect convertRectFromView(const Rect& rect, const View* view) const;

  // ---- Gestures ----
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // ---- Animations (view_animation.cpp) ----
  // Runs `animations` at once; every animatable change it makes (center,
  // bounds, frame, transform, alpha, background colour) is recorded on the
  // changed view's layer for delay + duration seconds of the run loop
  // clock. Then `completion` runs on a later turn with finished YES, or NO
  // when a later animation of the same property (or removeAllAnimations)
  // interrupted one of them. With nothing to animate, or animations
  // disabled, the completion runs on the next turn with YES.
  static void animateWithDuration(double duration, const std::function<void()>& animations,
                                  std::function<void(bool finished)> completion = {});
  static void animateWithDuration(double duration, double delay, unsigned options,
                                  const std::function<void()>& animations,
                                  std::function<void(bool finished)> completion);
  // A transition of the whole view (options pick flip, curl or cross
  // dissolve), recorded on its layer under "transition".
  static void transitionWithView(const std::shared_ptr<View>& view, double duration, unsigned options,
                                 const std::function<void()>& animations,
                                 std::function<void(bool finished)> completion);
  // Replaces fromView by toView in fromView's superview (or, with
  // kAnimationOptionShowHideTransitionViews, hides one and shows the other),
  // recording the transition on the superview's layer.
  static void transitionFromView(const std::shared_ptr<View>& fromView, const std::shared_ptr<View>& toView,
                                 double duration, unsigned options,
                                 std::function<void(bool finished)> completion);
  // The older form: changes between beginAnimations and commitAnimations
  // animate together with the settings made in between (duration 0.2 s by
  // default), and the did-stop handler hears the animation's name, whether
  // it finished and the context given.
  using AnimationDidStop = std::function<void(const std::string& animationID, bool finished, void* context)>;
  static void beginAnimations(const std::string& animationID, void* context);
  static void setAnimationDuration(double seconds);
  static void setAnimationDelay(double seconds);
  static void setAnimationCurve(unsigned curveOption);
  static void setAnimationDidStop(AnimationDidStop handler);
  static void commitAnimations();
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();
  static void performWithoutAnimation(const std::function<void()>& actions);

  // ---- Responder chain ----
  // The owning controller when this is a controller's view, else the
  // superview.
  std::shared_ptr<Responder> nextResponder() const override;
  std::shared_ptr<ViewController> owningViewController() const { return controller_.lock(); }

  // ---- Screen dump ----
  // Adds what the view shows (texts, images, states) to its dump line.
  virtual void describeForDump(DumpAttributes& attributes) const;
  // Further lines the dump shows under the view's line, before its
  // subviews (what a view shows that is not a view, such as a page's text).
  virtual void describeDetailsForDump(std::vector<std::string>& lines) const { (void)lines; }
  // Whether the dump should list the view's subviews (controls built of
  // private subviews list their texts themselves and say no).
  virtual bool dumpsSubviews() const { return true; }

 protected:
  // Called when the bounds' size changed, before autoresizing.
  virtual void boundsSizeDidChange(Size oldSize) { (void)oldSize; }

 private:
  friend class ViewController;
  friend class Window;  // marks its own views as windows
  void setOwningViewController(const std::shared_ptr<ViewController>& controller) { controller_ = controller; }
  void detachFromSuperview(bool notify);
  void attach(const std::shared_ptr<View>& view, std::size_t index);
  void moveToWindow(Window* oldWindow, Window* newWindow, bool before);
  void resizeSubviews(Size oldSize);
  Window* rootWindow() const;
  // Maps a point between this view's coordinates and its superview's.
  Point toSuperview(Point p) const;
  Point fromSuperview(Point p) const;
  Point toRoot(Point p) const;
  Point fromRoot(Point p) const;
  void noteAnimatedChange(const char* keyPath);

  Point center_;
  Rect bounds_;
  AffineTransform transform_;
  bool hidden_ = false;
  bool opaque_ = true;
  int tag_ = 0;
  std::string accessibilityLabel_;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  bool autoresizesSubviews_ = true;
  unsigned autoresizingMask_ = kAutoresizingNone;
  bool needsLayout_ = true;
  bool needsDisplay_ = true;
  // Set by Window's constructor: finding a view's window is a walk up the
  // tree and a flag test, with no type query at every attach.
  bool isWindow_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::optional<Color> tintColor_;
  Layer layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::weak_ptr<ViewController> controller_;
};

}  // namespace talvenor::platform
