/*
 * Keeps a single-line label whose text is drawn by one or two moving sub-labels inside clipped
 * bounds, and animates them so that text wider than the view scrolls. Layout measures the text,
 * caches home and away frames for the marquee type, adds a second copy for the continuous types
 * and works out the leg duration. beginScrollWithDelay then runs chained animations whose
 * completion blocks start the next leg through a weak pointer. Notifications restart, shut down or
 * labelize a label when they name its nearest controller, and app, navigation and rotation events
 * also restart or shut it down. Setters for text and scrolling settings rerun layout, and
 * appearance setters copy to each sub-label. Labels must come from create(), so that setupLabel
 * runs before any layout.
 */
#include "ui/ScrollingLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/transaction.h"
#include "platform/ui/window.h"

namespace talvenor {

using platform::Label;
using platform::Notification;
using platform::NotificationCenter;
using platform::Rect;
using platform::Size;

namespace {

// The smallest rectangle of whole points holding the rectangle.
Rect integral(const Rect& r) {
  // Floors the minimum and ceils the maximum, so x 1.4 with width 10.2 gives minX 1, maxX
  // ceil(11.6) = 12 and width 11.
  double minX = std::floor(r.minX()), minY = std::floor(r.minY());
  double maxX = std::ceil(r.maxX()), maxY = std::ceil(r.maxY());
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect movedBy(const Rect& r, double dx) { return r.offsetBy(dx, 0); }

// The two types that loop and add a second copy of the text.
bool isContinuous(unsigned type) { return type == kScrollingLabelContinuous || type == kScrollingLabelContinuousReverse; }

// The four accepted curve options: bits 16 and 17 only.
constexpr unsigned kCurveBits = 3u << 16;

}  // namespace

std::shared_ptr<platform::ViewController> firstAvailableViewController(const platform::View& view) {
  // Each step moves one responder up; the first controller found ends the search, and a responder
  // that is neither a view nor a controller returns nullptr.
  std::shared_ptr<platform::Responder> next = view.nextResponder();
  if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(next)) return controller;
  if (auto parent = std::dynamic_pointer_cast<platform::View>(next)) return firstAvailableViewController(*parent);
  return nullptr;
}

// ---- Creation ----

std::shared_ptr<ScrollingLabel> ScrollingLabel::create(Rect frame) {
  // A zero fade, so no gradient mask is applied.
  return create(frame, kScrollingLabelDefaultScrollLength, 0);
}

std::shared_ptr<ScrollingLabel> ScrollingLabel::create(Rect frame, double seconds, float fadeLength) {
  auto label = makeWithFade(frame, fadeLength);
  // rate_ stays 0, so layout takes the leg time from lengthOfScroll_.
  label->lengthOfScroll_ = seconds;
  return label;
}

std::shared_ptr<ScrollingLabel> ScrollingLabel::createWithRate(Rect frame, float rate, float fadeLength) {
  auto label = makeWithFade(frame, fadeLength);
  // A nonzero rate makes layout derive the leg time from the distance, and the default
  // lengthOfScroll_ is then ignored.
  label->rate_ = rate;
  return label;
}

std::shared_ptr<ScrollingLabel> ScrollingLabel::makeWithFade(Rect frame, float fadeLength) {
  // make_shared is needed here: setupLabel reaches weakSelf, whose shared_from_this requires an
  // owning shared_ptr.
  auto label = std::make_shared<ScrollingLabel>(frame);
  label->setupLabel();
  // The fade is capped at half the width: a frame 100 wide asked for a fade of 80 gets 50.
  label->fadeLength_ = std::min(fadeLength, static_cast<float>(frame.width() / 2));
  return label;
}

ScrollingLabel::~ScrollingLabel() { NotificationCenter::defaultCenter()->removeObserver(this); }

std::weak_ptr<ScrollingLabel> ScrollingLabel::weakSelf() {
  // Valid only once the label is owned by a shared_ptr, which create() ensures.
  return std::static_pointer_cast<ScrollingLabel>(shared_from_this());
}

void ScrollingLabel::setupLabel() {
  // Clipping hides the parts of the sub-labels that scroll beyond the bounds.
  setClipsToBounds(true);
  // Qualified calls reach the base Label and View, not the overrides that forward to sub-labels.
  Label::setNumberOfLines(1);
  subLabel_ = Label::create(bounds());
  subLabel_->setTag(kScrollingLabelSubLabelTag);
  addSubview(subLabel_);
  // The View:: qualifier bypasses the override, which would otherwise forward the clear colour to
  // the sub-labels.
  View::setBackgroundColor(platform::Color::clearColor());
  // Runs after subLabel_ exists, because every notification handler works on the sub-labels.
  observeNotifications();
}

void ScrollingLabel::forwardPropertiesToSubLabel() {
  // The outer label's own values, as a plain label would have them.
  const Label& outer = *this;
  // Values are read through Label:: and View:: qualifiers, so they are the outer label's stored
  // ones and not the sub-label's, which the ScrollingLabel accessors return.
  subLabel_->setBaselineAdjustment(outer.baselineAdjustment());
  subLabel_->setEnabled(outer.Label::isEnabled());
  subLabel_->setFont(outer.Label::font());
  subLabel_->setHighlighted(outer.Label::isHighlighted());
  subLabel_->setHighlightedTextColor(outer.Label::highlightedTextColor());
  subLabel_->setMinimumFontSize(outer.minimumFontSize());
  subLabel_->setShadowColor(outer.Label::shadowColor());
  subLabel_->setShadowOffset(outer.Label::shadowOffset());
  subLabel_->setTextAlignment(outer.textAlignment());
  subLabel_->setTextColor(outer.Label::textColor());
  subLabel_->setUserInteractionEnabled(outer.isUserInteractionEnabled());
  subLabel_->setText(outer.Label::text());
  subLabel_->setAdjustsFontSizeToFitWidth(outer.adjustsFontSizeToFitWidth());
  subLabel_->setLineBreakMode(outer.lineBreakMode());
  subLabel_->setNumberOfLines(outer.numberOfLines());
  subLabel_->setBackgroundColor(outer.View::backgroundColor());
  std::optional<std::string> text = outer.Label::text();
  platform::Font font = outer.Label::font();
  // Clearing first keeps setText's equality check from returning early, so the text is set again
  // and layout runs.
  subLabel_->setText(std::nullopt);  // so that the setters below see a change
  setText(text);
  setFont(font);
}

// ---- Notifications ----

void ScrollingLabel::notifyController(const std::shared_ptr<platform::ViewController>& controller,
                                      const std::string& message) {
  // A null controller or an empty name posts nothing.
  if (!controller || message.empty()) return;
  // The controller rides in userInfo; each label compares it with its own controller in
  // isForMyController.
  NotificationCenter::defaultCenter()->postNotificationName(
      message, platform::Value(),
      platform::Dictionary::make({{kScrollingLabelControllerKey, platform::Value(platform::ObjectRef(controller))}}));
}

void ScrollingLabel::restartLabelsOfController(const std::shared_ptr<platform::ViewController>& controller) {
  // The three appearance hooks below all do the same restart.
  notifyController(controller, kScrollingLabelViewControllerRestart);
}
void ScrollingLabel::controllerViewWillAppear(const std::shared_ptr<platform::ViewController>& controller) {
  restartLabelsOfController(controller);
}
void ScrollingLabel::controllerViewDidAppear(const std::shared_ptr<platform::ViewController>& controller) {
  restartLabelsOfController(controller);
}
void ScrollingLabel::controllerViewAppearing(const std::shared_ptr<platform::ViewController>& controller) {
  restartLabelsOfController(controller);
}
void ScrollingLabel::controllerLabelsShouldLabelize(const std::shared_ptr<platform::ViewController>& controller) {
  notifyController(controller, kScrollingLabelShouldLabelizeNotification);
}
void ScrollingLabel::controllerLabelsShouldAnimate(const std::shared_ptr<platform::ViewController>& controller) {
  notifyController(controller, kScrollingLabelShouldAnimateNotification);
}

bool ScrollingLabel::isForMyController(const Notification& notification) const {
  // A notice without userInfo never matches.
  if (!notification.userInfo) return false;
  platform::ObjectRef controller = notification.userInfo->objectForKey(kScrollingLabelControllerKey).asObject();
  auto mine = firstAvailableViewController(*this);
  // Matches by object identity; a label with no controller above it never matches.
  return controller && mine && controller.get() == mine.get();
}

void ScrollingLabel::observeNotifications() {
  auto center = NotificationCenter::defaultCenter();
  std::weak_ptr<ScrollingLabel> weak = weakSelf();
  // Each registered block holds only a weak pointer, so observing does not keep the label alive,
  // and a destroyed label ignores notices.
  auto on = [&](const char* name, std::function<void(ScrollingLabel&, const Notification&)> action) {
    center->addObserver(this, name, nullptr, [weak, action](const Notification& n) {
      if (auto self = weak.lock()) action(*self, n);
    });
  };
  on(kScrollingLabelViewControllerRestart, [](ScrollingLabel& self, const Notification& n) {
    if (self.isForMyController(n)) self.restartLabel();
  });
  on(kScrollingLabelShouldLabelizeNotification, [](ScrollingLabel& self, const Notification& n) {
    if (self.isForMyController(n)) self.setLabelize(true);
  });
  on(kScrollingLabelShouldAnimateNotification, [](ScrollingLabel& self, const Notification& n) {
    if (self.isForMyController(n)) self.setLabelize(false);
  });
  // When the navigation controller shows a controller, the label whose controller was last visible
  // stops and the one whose controller is next visible restarts.
  on(platform::kNavigationControllerDidShowViewControllerNotification,
     [](ScrollingLabel& self, const Notification& n) {
       if (!n.userInfo) return;
       auto mine = firstAvailableViewController(self);
       if (!mine) return;
       auto is = [&](const char* key) {
         // Compares the stored object with this label's controller by address.
         return n.userInfo->objectForKey(key).asObject().get() == static_cast<platform::Object*>(mine.get());
       };
       if (is(platform::kNavigationControllerLastVisibleViewControllerKey)) {
         self.shutdownLabel();
       } else if (is(platform::kNavigationControllerNextVisibleViewControllerKey)) {
         self.restartLabel();
       }
     });
  for (const char* name : {platform::kApplicationWillEnterForegroundNotification,
                           platform::kApplicationDidBecomeActiveNotification}) {
    // Coming back to the foreground or becoming active restarts the cycle.
    on(name, [](ScrollingLabel& self, const Notification&) { self.restartLabel(); });
  }
  for (const char* name : {platform::kApplicationWillResignActiveNotification,
                           platform::kApplicationDidEnterBackgroundNotification}) {
    // Leaving the foreground or resigning active sends the label home at once.
    on(name, [](ScrollingLabel& self, const Notification&) { self.shutdownLabel(); });
  }
  // A rotation: home now, restart once the window's turn has stopped.
  orientationObserver_ = center->addObserver(
      platform::kApplicationWillChangeStatusBarOrientationNotification, nullptr, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // While this flag is set, setBounds neither re-homes the mask nor starts a scroll, so the
        // label stays at home during the turn.
        self->orientationWillChange_ = true;
        self->returnLabelToOriginImmediately();
        // Each rotation replaces any earlier end observer; only an animation-stop notice whose
        // "delegate" is this label's window ends the rotation.
        self->rotationEndObserver_ = NotificationCenter::defaultCenter()->addObserver(
            platform::kViewAnimationDidStopNotification, nullptr, [weak](const Notification& n) {
              auto label = weak.lock();
              if (!label || !n.userInfo) return;
              auto window = label->window();
              if (!window || n.userInfo->objectForKey("delegate").asObject().get() !=
                                 static_cast<platform::Object*>(window.get())) {
                return;
              }
              label->orientationWillChange_ = false;
              label->restartLabel();
              // Releasing the token after the first matching notice makes this a one-shot
              // observer.
              label->rotationEndObserver_.reset();
            });
      });
}

// ---- Control ----

void ScrollingLabel::restartLabel() {
  returnLabelToOriginImmediately();
  // Tap-to-scroll labels are only homed here; a tap starts their cycle.
  if (labelShouldScroll() && !tapToScroll_) beginScroll();
}

void ScrollingLabel::resetLabel() {
  returnLabelToOriginImmediately();
  // With the cached frames cleared, the next homeLabelFrame or awayLabelFrame read stores a
  // fall-back.
  homeLabelFrame_.reset();
  awayLabelFrame_.reset();
}

void ScrollingLabel::shutdownLabel() { returnLabelToOriginImmediately(); }

void ScrollingLabel::pauseLabel() {
  // The guard keeps a second pause from overwriting the saved time offset.
  if (isPaused_) return;
  for (const auto& label : allSubLabels()) {
    platform::Layer& layer = label->layer();
    // Speed 0 with the time offset set to the current local time freezes the layer's animations
    // where they are.
    double pausedTime = layer.localTime();
    layer.setSpeed(0);
    layer.setTimeOffset(pausedTime);
  }
  isPaused_ = true;
}

void ScrollingLabel::unpauseLabel() {
  if (!isPaused_) return;
  for (const auto& label : allSubLabels()) {
    platform::Layer& layer = label->layer();
    // The frozen time is read back; setting the begin time to the time elapsed since the pause
    // makes the animations continue from where they stopped.
    double pausedTime = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    double sincePause = layer.localTime() - pausedTime;
    layer.setBeginTime(sincePause);
  }
  isPaused_ = false;
}

void ScrollingLabel::labelWasTapped() {
  // A tap passes false, so a continuous label starts without the delay; back-and-forth types still
  // use animationDelay_.
  if (labelShouldScroll()) beginScrollWithDelay(false);
}

bool ScrollingLabel::labelShouldScroll() const {
  const auto& text = subLabel_->text();
  // No text, empty text or a labelized label never scrolls.
  if (!text || text->empty() || labelize_) return false;
  double width = bounds().width(), textWidth = subLabelSize().width;
  // The continuous type needs room for both fades: with width 100, text 90 and fade 10, left-right
  // gives 100 < 100, false, while continuous gives 100 < 110, true.
  double fades = marqueeType_ == kScrollingLabelContinuous ? 2.0 * fadeLength_ : fadeLength_;
  return width < textWidth + fades;
}

void ScrollingLabel::beginScrollWithDelay(bool delay) {
  // For kScrollingLabelContinuous the leg time is doubled; the reverse type keeps it as is.
  double interval = durationForInterval(animationDuration_);
  if (isContinuous(marqueeType_)) {
    scrollContinuousWithInterval(interval, delay ? animationDelay_ : 0);
  } else {
    scrollAwayWithInterval(interval, animationDelay_);
  }
}

bool ScrollingLabel::controllerIsOnScreen() const {
  auto controller = firstAvailableViewController(*this);
  // A label whose controller's view is unloaded or not in a window does not animate.
  return controller && controller->isViewLoaded() && controller->view()->window();
}

void ScrollingLabel::scrollAwayWithInterval(double interval, double delay) {
  // A leg that takes no time would run again at once, for ever.
  if (!superview() || interval <= 0 || !controllerIsOnScreen()) return;
  awayFromHome_ = true;
  // Clears any running animations on both the sub-label and the outer layer before the new leg.
  subLabel_->layer().removeAllAnimations();
  layer().removeAllAnimations();
  std::weak_ptr<ScrollingLabel> weak = weakSelf();
  Rect away = awayLabelFrame();
  // The animation moves the sub-label to the away frame; the home leg follows only if this leg
  // finished, so an interrupted leg ends the cycle.
  View::animateWithDuration(
      interval, delay, animationCurve_, [this, away] { subLabel_->setFrame(away); },
      [weak, interval, delay](bool finished) {
        auto self = weak.lock();
        if (self && finished) self->scrollHomeWithInterval(interval, delay);
      });
}

void ScrollingLabel::scrollHomeWithInterval(double interval, double delay) {
  if (!superview()) return;
  std::weak_ptr<ScrollingLabel> weak = weakSelf();
  Rect home = homeLabelFrame();
  View::animateWithDuration(
      interval, delay, animationCurve_, [this, home] { subLabel_->setFrame(home); },
      [weak, interval](bool finished) {
        auto self = weak.lock();
        if (!self || !finished) return;
        self->awayFromHome_ = false;
        // After the home leg the cycle goes on only when neither tap-to-scroll nor hold is set;
        // with taps each tap runs one out-and-back.
        if (!self->tapToScroll_ && !self->holdScrolling_) self->scrollAwayWithInterval(interval, self->animationDelay_);
      });
}

void ScrollingLabel::scrollContinuousWithInterval(double interval, double delay) {
  if (!superview()) return;
  // Every continuous cycle starts from origin, so the copies snap back into line before moving
  // again.
  returnLabelToOriginImmediately();
  if (interval <= 0 || !controllerIsOnScreen()) return;
  awayFromHome_ = true;
  double direction = marqueeType_ == kScrollingLabelContinuousReverse ? -1 : 1;
  Rect home = homeLabelFrame(), away = awayLabelFrame();
  // The gap between copies: a home width of 200, fade 10 and buffer 5 give a step of 225.
  double step = home.width() + 2.0 * fadeLength_ + continuousMarqueeExtraBuffer_;
  std::vector<std::shared_ptr<Label>> labels = allSubLabels();
  std::weak_ptr<ScrollingLabel> weak = weakSelf();
  View::animateWithDuration(
      interval, delay, animationCurve_,
      [&] {
        for (std::size_t i = 0; i < labels.size(); ++i) {
          // Label i goes to the away frame shifted by i steps in the scroll direction, so each
          // copy follows the one before it.
          labels[i]->setFrame(integral(movedBy(away, static_cast<double>(i) * direction * step)));
        }
      },
      [weak, interval, delay](bool finished) {
        auto self = weak.lock();
        // Hold, tap-to-scroll or an interrupted cycle stops the loop with the label still counted
        // as away.
        if (!self || !finished || self->tapToScroll_ || self->holdScrolling_) return;
        self->awayFromHome_ = false;
        self->scrollContinuousWithInterval(interval, delay);
      });
}

void ScrollingLabel::returnLabelToOriginImmediately() {
  Rect home = homeLabelFrame();
  double direction = marqueeType_ == kScrollingLabelContinuousReverse ? -1 : 1;
  // Labels are laid out home plus i steps, in the scroll direction.
  double step = home.width() + fadeLength_ + continuousMarqueeExtraBuffer_;
  std::vector<std::shared_ptr<Label>> labels = allSubLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i]->layer().removeAllAnimations();
    labels[i]->setFrame(integral(movedBy(home, static_cast<double>(i) * direction * step)));
  }
  // awayFromHome_ is cleared only when the main sub-label's x really equals home.
  if (subLabel_->frame().minX() == home.minX()) awayFromHome_ = false;
}

// ---- Layout ----

Size ScrollingLabel::subLabelSize() const {
  platform::AttributedString text = subLabel_->attributedText();
  // A very large constraint measures the text unwrapped; only the width is used, and the height
  // comes from the bounds.
  Rect measured = platform::boundingRectWithSize(text, Size{1e9, 1e9}, 0);
  return Size{std::ceil(measured.width()), bounds().height()};
}

double ScrollingLabel::durationForInterval(double interval) const {
  return marqueeType_ == kScrollingLabelContinuous ? 2 * interval : interval;
}

std::vector<std::shared_ptr<Label>> ScrollingLabel::allSubLabels() const {
  std::vector<std::shared_ptr<Label>> labels;
  for (const auto& view : subviews()) {
    // Tags below 700 are skipped, so any other subviews are never moved or restyled.
    if (view->tag() < kScrollingLabelSubLabelTag) continue;
    if (auto label = std::dynamic_pointer_cast<Label>(view)) labels.push_back(std::move(label));
  }
  return labels;
}

void ScrollingLabel::removeCopies() {
  for (const auto& label : allSubLabels()) {
    // Every sub-label but the main one is removed.
    if (label != subLabel_) label->removeFromSuperview();
  }
}

void ScrollingLabel::updateSublabelAndLocationsAndBeginScroll(bool beginScroll) {
  const auto& text = subLabel_->text();
  // Without text nothing changes, and the cached frames stay as they were.
  if (!text || text->empty()) return;
  Size size = subLabelSize();
  double sw = size.width, h = size.height, w = bounds().width();
  double f = fadeLength_, b = continuousMarqueeExtraBuffer_;
  // Sub-labels go home before new frames are worked out.
  returnLabelToOriginImmediately();

  if (labelize_ || !labelShouldScroll()) {
    subLabel_->setTextAlignment(textAlignment());
    subLabel_->setLineBreakMode(lineBreakMode());
    // A static label fills the bounds between the fades and uses the outer label's alignment and
    // line break mode: w 200 and f 10 give x 10, width 180.
    Rect still = integral(Rect(f, 0, w - 2 * f, h));
    homeLabelFrame_ = still;
    awayLabelFrame_ = still;
    removeCopies();
    subLabel_->setFrame(still);
    return;
  }

  // Clipping keeps the moving text from being cut short with an ellipsis.
  subLabel_->setLineBreakMode(platform::LineBreakMode::Clip);
  Rect home, away;
  switch (marqueeType_) {
    case kScrollingLabelRightLeft:
      // Home is flush right inside the fade and away flush left: w 200, sw 300, f 10 give home x
      // -110 and away x 10.
      home = integral(Rect(w - sw - f, 0, sw, h));
      away = integral(Rect(f, 0, sw, h));
      subLabel_->setTextAlignment(platform::TextAlignment::Right);
      break;
    case kScrollingLabelContinuous:
      home = integral(Rect(f, 0, sw, h));
      // Away lies one text width plus both fades and the buffer to the left: sw 300, f 10, b 5
      // give home x 10 and away x -315.
      away = integral(movedBy(home, -(sw + 2 * f + b)));
      break;
    case kScrollingLabelContinuousReverse:
      home = integral(Rect(w - sw - f, 0, sw, h));
      away = integral(movedBy(home, sw + 2 * f + b));
      break;
    default:
      home = integral(Rect(f, 0, sw, h));
      // The shift w - 2f - sw is negative for text wider than the view: w 200, f 10, sw 300 give
      // -120, so home x 10 and away x -110.
      away = integral(movedBy(home, w - 2 * f - sw));
      subLabel_->setTextAlignment(platform::TextAlignment::Left);
      break;
  }
  homeLabelFrame_ = home;
  awayLabelFrame_ = away;

  if (isContinuous(marqueeType_)) {
    // The copy is added only once; tag 701 lets allSubLabels find it.
    if (allSubLabels().size() < 2) {
      // The copy sits one text width plus a fade and the buffer past the main label, on the side
      // that scrolls into view.
      double offset = marqueeType_ == kScrollingLabelContinuous ? sw + f + b : -(sw + f + b);
      auto copy = Label::create(integral(movedBy(home, offset)));
      copy->setTag(kScrollingLabelSubLabelTag + 1);
      copy->setNumberOfLines(1);
      addSubview(copy);
    }
    // Copies take the main sub-label's attributed text, background and shadow.
    refreshSubLabels(allSubLabels());
  }

  // A zero rate means the fixed leg time; otherwise continuous types use the distance to away from
  // x 0 (away x -315 at rate 30 gives 10.5 s) and the others the home-to-away distance (10 to -110
  // at rate 30 gives 4 s).
  if (rate_ == 0) {
    animationDuration_ = lengthOfScroll_;
  } else if (isContinuous(marqueeType_)) {
    animationDuration_ = std::fabs(away.minX()) / rate_;
  } else {
    animationDuration_ = std::fabs(away.minX() - home.minX()) / rate_;
  }
  subLabel_->setFrame(home);
  // this-> is needed because the bool parameter has the same name as the member function.
  if (beginScroll && !tapToScroll_ && !holdScrolling_) this->beginScroll();
}

void ScrollingLabel::refreshSubLabels(const std::vector<std::shared_ptr<Label>>& labels) {
  platform::AttributedString text = subLabel_->attributedText();
  std::optional<platform::Color> background = subLabel_->backgroundColor();
  std::optional<platform::Color> shadow = subLabel_->shadowColor();
  Size shadowOffset = subLabel_->shadowOffset();
  for (const auto& label : labels) {
    label->setAttributedText(text);
    label->setBackgroundColor(background);
    label->setShadowColor(shadow);
    label->setShadowOffset(shadowOffset);
    // Every label in the list is left-aligned, whatever the outer label's alignment.
    label->setTextAlignment(platform::TextAlignment::Left);
  }
}

void ScrollingLabel::minimizeLabelFrameWithMaximumSize(Size maxSize, bool adjustHeight) {
  const auto& text = subLabel_->text();
  if (!text) return;
  // A zero or negative maximum means no limit on that side.
  double maxWidth = maxSize.width > 0 ? maxSize.width : 1e9;
  double maxHeight = maxSize.height > 0 ? maxSize.height : 1e9;
  Size measured = subLabelSize();
  Rect frame = this->frame();
  // The width is the text plus both fades, capped at the maximum.
  frame.size.width = std::min(measured.width + 2.0 * fadeLength_, maxWidth);
  frame.size.height = adjustHeight ? std::min(measured.height, maxHeight) : frame.height();
  setFrame(frame);
}

Size ScrollingLabel::sizeThatFits(Size size) const {
  Size fits = subLabel_->sizeThatFits(size);
  // The sub-label's fit plus a fade at each edge.
  fits.width += 2.0 * fadeLength_;
  return fits;
}

// Joining a superview lays the label out and may start scrolling.
void ScrollingLabel::didMoveToSuperview() { updateSublabelAndLocations(); }

void ScrollingLabel::setBounds(const Rect& bounds) {
  Size old = this->bounds().size;
  Label::setBounds(bounds);
  // subLabel_ is null until setupLabel runs; a size that has not changed skips the relayout.
  if (!subLabel_ || old == bounds.size) return;
  // During a rotation the mask is rebuilt without re-homing and layout starts no scroll.
  applyGradientMaskForFadeLength(fadeLength_, !orientationWillChange_);
  updateSublabelAndLocationsAndBeginScroll(!orientationWillChange_);
}

void ScrollingLabel::applyGradientMaskForFadeLength(float fadeLength, bool animated) {
  if (animated) returnLabelToOriginImmediately();
  // A zero fade removes the mask, leaving hard edges.
  if (fadeLength == 0) {
    layer().setMask(nullptr);
    return;
  }
  Rect frame = this->frame();
  double width = frame.width();
  // The fade as a share of the width: width 200 and fade 20 give 0.1, so the colour stops are 0,
  // 0.1, 0.9 and 1; a zero width gives 0.
  double edge = width > 0 ? fadeLength / width : 0;
  auto mask = platform::GradientLayer::create();
  mask->setFrame(Rect(0, 0, bounds().width(), bounds().height()));
  mask->setShouldRasterize(true);
  mask->setRasterizationScale(platform::Screen::mainScreen().scale());
  mask->setStartPoint(platform::Point{0, frame.midY()});
  mask->setEndPoint(platform::Point{1, frame.midY()});
  mask->setColors(gradientColors());
  mask->setLocations({0, edge, 1 - edge, 1});
  // Actions are turned off so that putting the new mask in place is not implicitly animated.
  platform::Transaction::begin();
  platform::Transaction::setDisableActions(true);
  layer().setMask(mask);
  platform::Transaction::commit();
  // Scrolling restarts here only for the animated path; otherwise the caller decides.
  if (animated && labelShouldScroll() && !tapToScroll_) beginScroll();
}

// ---- Passed-through properties ----

void ScrollingLabel::forEachSubLabel(const std::function<void(Label&)>& change) {
  for (const auto& label : allSubLabels()) change(*label);
}

void ScrollingLabel::setText(std::optional<std::string> text) {
  // Equal text is a no-op, so no relayout or restart.
  if (text == subLabel_->text()) return;
  subLabel_->setText(std::move(text));
  updateSublabelAndLocations();
}

void ScrollingLabel::setFont(const platform::Font& font) {
  if (font == subLabel_->font()) return;
  subLabel_->setFont(font);
  updateSublabelAndLocations();
}

void ScrollingLabel::setAttributedText(std::optional<platform::AttributedString> text) {
  // A null value always passes through and reruns layout.
  if (text && *text == subLabel_->attributedText()) return;
  subLabel_->setAttributedText(std::move(text));
  updateSublabelAndLocations();
}

void ScrollingLabel::setTextColor(platform::Color color) {
  // Colours and states go to every sub-label, copies included, without a relayout.
  forEachSubLabel([&](Label& l) { l.setTextColor(color); });
}
void ScrollingLabel::setBackgroundColor(std::optional<platform::Color> color) {
  if (!subLabel_) {  // the view's own, while it is being made
    Label::setBackgroundColor(color);
    return;
  }
  forEachSubLabel([&](Label& l) { l.setBackgroundColor(color); });
}
void ScrollingLabel::setShadowColor(std::optional<platform::Color> color) {
  forEachSubLabel([&](Label& l) { l.setShadowColor(color); });
}
void ScrollingLabel::setShadowOffset(Size offset) {
  forEachSubLabel([&](Label& l) { l.setShadowOffset(offset); });
}
void ScrollingLabel::setHighlightedTextColor(std::optional<platform::Color> color) {
  forEachSubLabel([&](Label& l) { l.setHighlightedTextColor(color); });
}
void ScrollingLabel::setHighlighted(bool on) {
  forEachSubLabel([&](Label& l) { l.setHighlighted(on); });
}
void ScrollingLabel::setEnabled(bool on) {
  forEachSubLabel([&](Label& l) { l.setEnabled(on); });
}
void ScrollingLabel::setBaselineAdjustment(platform::BaselineAdjustment adjustment) {
  forEachSubLabel([&](Label& l) { l.setBaselineAdjustment(adjustment); });
}

// ---- Settings ----

void ScrollingLabel::setRate(float rate) {
  if (rate == rate_) return;
  // Rate and scroll length exclude each other: setting one zeroes the other.
  lengthOfScroll_ = 0;
  rate_ = rate;
  updateSublabelAndLocations();
}

void ScrollingLabel::setLengthOfScroll(double seconds) {
  if (seconds == lengthOfScroll_) return;
  rate_ = 0;
  lengthOfScroll_ = seconds;
  updateSublabelAndLocations();
}

void ScrollingLabel::setAnimationCurve(unsigned curve) {
  // Equal values and values outside the mask leave the curve unchanged; no relayout follows, so a
  // running leg keeps its curve.
  if (curve == animationCurve_ || (curve & ~kCurveBits) != 0) return;
  animationCurve_ = curve;
}

void ScrollingLabel::setContinuousMarqueeExtraBuffer(float points) {
  if (points == continuousMarqueeExtraBuffer_) return;
  // The comparison happens before the absolute value is taken, so setting -5 when 5 is stored
  // still reruns layout.
  continuousMarqueeExtraBuffer_ = std::fabs(points);
  updateSublabelAndLocations();
}

void ScrollingLabel::setFadeLength(float points) {
  if (points == fadeLength_) return;
  fadeLength_ = points;
  // The mask is rebuilt first, then layout runs with the new fade.
  applyGradientMaskForFadeLength(points, true);
  updateSublabelAndLocations();
}

void ScrollingLabel::setTapToScroll(bool on) {
  if (on == tapToScroll_) return;
  tapToScroll_ = on;
  if (on) {
    std::weak_ptr<ScrollingLabel> weak = weakSelf();
    // The recognizer's block holds only a weak pointer to the label.
    tapRecognizer_ = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
      if (auto self = weak.lock()) self->labelWasTapped();
    });
    addGestureRecognizer(tapRecognizer_);
    // Interaction is needed for taps; turning taps off disables interaction altogether.
    setUserInteractionEnabled(true);
  } else {
    if (tapRecognizer_) removeGestureRecognizer(tapRecognizer_.get());
    tapRecognizer_.reset();
    setUserInteractionEnabled(false);
  }
}

void ScrollingLabel::setMarqueeType(unsigned type) {
  if (type == marqueeType_) return;
  marqueeType_ = type;
  // Copies go for every type other than kScrollingLabelContinuous; layout adds one again for
  // either continuous type.
  if (type != kScrollingLabelContinuous) removeCopies();
  updateSublabelAndLocations();
}

void ScrollingLabel::setLabelize(bool on) {
  if (on == labelize_) return;
  labelize_ = on;
  // Labelizing sends the text home at once before the static layout.
  if (on && subLabel_) returnLabelToOriginImmediately();
  updateSublabelAndLocationsAndBeginScroll(true);
}

void ScrollingLabel::setHoldScrolling(bool on) {
  if (on == holdScrolling_) return;
  holdScrolling_ = on;
  // Releasing hold starts a cycle only when the label rests at home.
  if (!on && !awayFromHome_) beginScroll();
}

Rect ScrollingLabel::homeLabelFrame() {
  if (!homeLabelFrame_) {
    Size size = subLabelSize();
    // The fall-back home starts after the fade, with the text width plus a fade as its width.
    homeLabelFrame_ = integral(Rect(fadeLength_, 0, size.width + fadeLength_, size.height));
  }
  return *homeLabelFrame_;
}

Rect ScrollingLabel::awayLabelFrame() {
  if (!awayLabelFrame_) {
    double sw = subLabelSize().width;
    // The fall-back away is home shifted by w - 2f - sw, the same shift as the left-right type.
    awayLabelFrame_ = integral(movedBy(homeLabelFrame(), bounds().width() - 2.0 * fadeLength_ - sw));
  }
  return *awayLabelFrame_;
}

const std::vector<platform::Color>& ScrollingLabel::gradientColors() {
  if (!gradientColors_) {
    // Made once on first read and kept until setGradientColors replaces it.
    gradientColors_ = std::vector<platform::Color>{platform::Color::clearColor(), platform::Color::blackColor(),
                                                   platform::Color::blackColor(), platform::Color::clearColor()};
  }
  return *gradientColors_;
}

}  // namespace talvenor
