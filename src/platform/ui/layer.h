// The layer behind a view: the look that is not the view's own state
// (corner radius, masks to bounds, opacity, border, shadow) and the
// animations added to it. Animations are recorded, not rendered: each stays
// on the layer, under its key, for its duration on the run loop clock and is
// then removed, so tests can see what ran and for how long.
//
// The view's alpha and background colour are the layer's opacity and
// background colour.
//
// A layer may hold sublayers of its own, made with Layer::create(): such a
// layer has a frame in its superlayer, a contents image with a gravity, a
// hidden flag and a 3-D transform. Changing a standalone layer's transform
// animates implicitly, with the duration of the current transaction (see
// transaction.h), unless the transaction disables actions or its duration
// is 0; a view's own layer never animates implicitly.
//
// Layer time: a layer's local time is (media time - beginTime) x speed +
// timeOffset, media time being the run loop clock (Layer::mediaTime()).
// Animations run on local time, so speed 0 freezes the running ones where
// they are (their completions wait), and changing the three values back
// resumes them from the frozen time. A layer's time does not follow its
// superlayer's.
//
// A view's layer usually carries only a few of these (opacity, background,
// corners, border), and screens make views by the hundred: the rest (the
// standalone layer's geometry, contents and sublayers, shadow, rasterizing,
// layer time and animations) is kept apart, made on first change or use.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/transform3d.h"

namespace talvenor::platform {

class Image;
class Timer;

// Transition types and subtypes ("push", "fromRight", ...) and timing
// function names, as the platform spells them.
inline constexpr const char* kTransitionFade = "fade";
inline constexpr const char* kTransitionMoveIn = "moveIn";
inline constexpr const char* kTransitionPush = "push";
inline constexpr const char* kTransitionReveal = "reveal";
inline constexpr const char* kTransitionFromRight = "fromRight";
inline constexpr const char* kTransitionFromLeft = "fromLeft";
inline constexpr const char* kTransitionFromTop = "fromTop";
inline constexpr const char* kTransitionFromBottom = "fromBottom";
inline constexpr const char* kTimingLinear = "linear";
inline constexpr const char* kTimingEaseIn = "easeIn";
inline constexpr const char* kTimingEaseOut = "easeOut";
inline constexpr const char* kTimingEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kTimingDefault = "default";
// Contents gravities.
inline constexpr const char* kGravityResize = "resize";
inline constexpr const char* kGravityResizeAspect = "resizeAspect";
inline constexpr const char* kGravityResizeAspectFill = "resizeAspectFill";

// A recorded animation: a transition (type set) or a property animation
// (keyPath set).
struct LayerAnimation {
  std::string type;            // transition type, empty for a property animation
  std::string subtype;         // transition direction
  std::string keyPath;         // animated property ("position", "opacity", ...)
  double duration = 0.25;      // seconds; 0 takes the default 0.25
  double beginTime = 0;        // delay, seconds
  std::string timingFunction;  // timing function name
  std::function<void(bool finished)> didStop;  // animationDidStop:finished:
};

class Layer {
 public:
  // A view's layer.
  Layer() = default;
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // A standalone layer, to be added as a sublayer.
  static std::shared_ptr<Layer> create();

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool on) { masksToBounds_ = on; }
  double opacity() const { return opacity_; }
  void setOpacity(double o) { opacity_ = o; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color c) { borderColor_ = c; }
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> c) { backgroundColor_ = c; }
  std::optional<Color> shadowColor() const { return details().shadowColor; }
  void setShadowColor(std::optional<Color> c) { editDetails().shadowColor = c; }
  double shadowOpacity() const { return details().shadowOpacity; }
  void setShadowOpacity(double o) { editDetails().shadowOpacity = o; }
  Size shadowOffset() const { return details().shadowOffset; }
  void setShadowOffset(Size s) { editDetails().shadowOffset = s; }
  double shadowRadius() const { return details().shadowRadius; }
  void setShadowRadius(double r) { editDetails().shadowRadius = r; }

  // ---- Standalone layers and the layer tree ----
  Rect frame() const { return details().frame; }
  void setFrame(const Rect& frame) { editDetails().frame = frame; }
  const std::shared_ptr<Image>& contents() const { return details().contents; }
  void setContents(std::shared_ptr<Image> image) { editDetails().contents = std::move(image); }
  const std::string& contentsGravity() const { return details().contentsGravity; }
  void setContentsGravity(std::string gravity) { editDetails().contentsGravity = std::move(gravity); }
  bool isHidden() const { return details().hidden; }
  void setHidden(bool hidden) { editDetails().hidden = hidden; }
  const Transform3D& transform() const { return details().transform; }
  // Animates under "transform" when the layer is standalone, the value
  // changes and the current transaction allows it (see the class comment).
  void setTransform(const Transform3D& transform);

  // A layer whose opacity masks this one (a gradient fades the edges);
  // nullptr for none.
  const std::shared_ptr<Layer>& mask() const { return details().mask; }
  void setMask(std::shared_ptr<Layer> mask) { editDetails().mask = std::move(mask); }
  bool shouldRasterize() const { return details().shouldRasterize; }
  void setShouldRasterize(bool on) { editDetails().shouldRasterize = on; }
  double rasterizationScale() const { return details().rasterizationScale; }
  void setRasterizationScale(double scale) { editDetails().rasterizationScale = scale; }

  // Back to front.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return details().sublayers; }
  // Adds on top; a layer already in another superlayer is moved.
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void removeFromSuperlayer();
  // The layer holding this one, or nullptr. Valid while this layer is a
  // sublayer: a superlayer going away lets go of its sublayers first.
  Layer* superlayer() const { return superlayer_; }

  // ---- Layer time ----
  // The clock layer times are measured against, in seconds.
  static double mediaTime();
  double speed() const { return details().speed; }
  void setSpeed(double speed);
  double timeOffset() const { return details().timeOffset; }
  void setTimeOffset(double offset);
  double beginTime() const { return details().beginTime; }
  void setBeginTime(double time);
  // A media time in this layer's local time (convertTime:fromLayer: nil).
  double convertTime(double mediaTime) const;
  double localTime() const { return convertTime(mediaTime()); }
  // How far a running animation has got, 0 to 1 (delay included as 0);
  // nullopt when none runs under the key.
  std::optional<double> animationProgress(const std::string& key) const;

  // Adds an animation under a key (a transition without a key is kept
  // under "transition"); one already under that key stops, unfinished.
  // It stays until its delay and duration have passed on the clock.
  void addAnimation(LayerAnimation animation, const std::string& key);
  const LayerAnimation* animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimationForKey(const std::string& key);
  // Stops every animation unfinished (view animations on this layer then
  // complete with finished NO).
  void removeAllAnimations();

  // Every animation ever added, in order, with its key: the record tests
  // read after the animations have ended.
  const std::vector<std::pair<std::string, LayerAnimation>>& animationHistory() const { return details().history; }

 private:
  struct Running {
    LayerAnimation animation;
    double start = 0;  // local time its delay ends
    std::shared_ptr<Timer> timer;
  };
  // Everything but the common look; see the class comment.
  struct Details {
    std::shared_ptr<Layer> mask;
    bool shouldRasterize = false;
    double rasterizationScale = 1;
    double speed = 1;
    double timeOffset = 0;
    double beginTime = 0;
    Rect frame;
    std::shared_ptr<Image> contents;
    std::string contentsGravity = kGravityResize;
    bool hidden = false;
    Transform3D transform;
    std::vector<std::shared_ptr<Layer>> sublayers;
    std::optional<Color> shadowColor;
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    std::map<std::string, Running> running;
    std::vector<std::string> order;  // running keys in the order they were added
    std::vector<std::pair<std::string, LayerAnimation>> history;
  };
  // The details, or their defaults while none were made.
  const Details& details() const;
  // The details, made on first use.
  Details& editDetails();
  void stop(const std::string& key, bool finished);
  // Sets the running animation's timer for the local time it has left;
  // none while time stands still.
  void schedule(const std::string& key, Running& running);
  void rescheduleAll();

 protected:
  bool implicitActions_ = false;  // standalone layers animate their changes

 private:
  std::unique_ptr<Details> details_;
  Layer* superlayer_ = nullptr;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double opacity_ = 1;
  double borderWidth_ = 0;
  Color borderColor_ = Color::blackColor();
  std::optional<Color> backgroundColor_;
};

// A layer painting a linear gradient: colours at locations (0 to 1, spread
// evenly when none are given) from the start point to the end point, in
// the unit square of its bounds. Used as a mask, its colours' alpha is what
// shows of the masked layer.
class GradientLayer final : public Layer {
 public:
  static std::shared_ptr<GradientLayer> create();

  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> colors) { colors_ = std::move(colors); }
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> locations) { locations_ = std::move(locations); }
  Point startPoint() const { return startPoint_; }
  void setStartPoint(Point p) { startPoint_ = p; }
  Point endPoint() const { return endPoint_; }
  void setEndPoint(Point p) { endPoint_ = p; }

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace talvenor::platform
