// A label whose text, when it does not fit, scrolls: back and forth in
// either direction, or on and on as an endless band of two copies. The
// edges can fade out through a gradient mask. A label can be made static
// (labelized), held (the running cycle ends and no new one starts),
// paused, or made to scroll only when tapped. View controllers restart,
// labelize or animate every marquee label under them through notifications
// (restartLabelsOfController and friends).
//
// The label itself draws nothing: its text lives in a sub-label (tag 700)
// that moves inside the clipped bounds; the continuous types add a second
// copy (tag 701). Types: 0 left and back, 1 right and back, 2 continuous to
// the left, 3 continuous to the right.
//
// Label properties pass through to the sub-labels. Label's setters are not
// virtual: set text, font and the rest through a ScrollingLabel.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr int kScrollingLabelSubLabelTag = 700;
inline constexpr double kScrollingLabelDefaultScrollLength = 7.0;  // seconds a leg takes

inline constexpr const char* kScrollingLabelViewControllerRestart = "ScrollingLabelViewControllerRestart";
inline constexpr const char* kScrollingLabelShouldLabelizeNotification = "ScrollingLabelShouldLabelizeNotification";
inline constexpr const char* kScrollingLabelShouldAnimateNotification = "ScrollingLabelShouldAnimateNotification";
inline constexpr const char* kScrollingLabelControllerKey = "controller";

enum ScrollingLabelType : unsigned {
  kScrollingLabelLeftRight = 0,
  kScrollingLabelRightLeft = 1,
  kScrollingLabelContinuous = 2,
  kScrollingLabelContinuousReverse = 3,
};

// The first view controller up the responder chain from a view: its next
// responder when that is a controller, else the same search from the next
// view; nullptr when the chain ends first.
std::shared_ptr<platform::ViewController> firstAvailableViewController(const platform::View& view);

class ScrollingLabel : public platform::Label {
 public:
  // Use create(): the set-up adds the sub-label and observes notifications.
  explicit ScrollingLabel(platform::Rect frame) : Label(frame) {}
  ~ScrollingLabel() override;

  // initWithFrame: 7 s a leg, no fade.
  static std::shared_ptr<ScrollingLabel> create(platform::Rect frame);
  // initWithFrame:duration:andFadeLength: (the fade at most half the width).
  static std::shared_ptr<ScrollingLabel> create(platform::Rect frame, double seconds, float fadeLength);
  // initWithFrame:rate:andFadeLength: points per second.
  static std::shared_ptr<ScrollingLabel> createWithRate(platform::Rect frame, float rate, float fadeLength);

  // ---- Class operations: notices to every label under a controller ----
  static void notifyController(const std::shared_ptr<platform::ViewController>& controller,
                               const std::string& message);
  static void restartLabelsOfController(const std::shared_ptr<platform::ViewController>& controller);
  static void controllerViewWillAppear(const std::shared_ptr<platform::ViewController>& controller);
  static void controllerViewDidAppear(const std::shared_ptr<platform::ViewController>& controller);
  static void controllerViewAppearing(const std::shared_ptr<platform::ViewController>& controller);
  static void controllerLabelsShouldLabelize(const std::shared_ptr<platform::ViewController>& controller);
  static void controllerLabelsShouldAnimate(const std::shared_ptr<platform::ViewController>& controller);

  // ---- Control ----
  // Back to origin, then a new cycle when the text should scroll and taps
  // do not start it.
  void restartLabel();
  // Back to origin; home and away are worked out again when next read.
  void resetLabel();
  void shutdownLabel();
  // Freezes (and resumes) the running legs through the sub-labels' layer time.
  void pauseLabel();
  void unpauseLabel();
  void labelWasTapped();
  void beginScroll() { beginScrollWithDelay(true); }
  void beginScrollWithDelay(bool delay);
  bool labelShouldScroll() const;
  void forwardPropertiesToSubLabel();

  // ---- Layout ----
  void updateSublabelAndLocations() { updateSublabelAndLocationsAndBeginScroll(true); }
  void updateSublabelAndLocationsAndBeginScroll(bool beginScroll);
  // The text's width (rounded up) and the bounds' height.
  platform::Size subLabelSize() const;
  double durationForInterval(double interval) const;
  // The sub-labels: the subviews tagged 700 or more.
  std::vector<std::shared_ptr<platform::Label>> allSubLabels() const;
  void minimizeLabelFrameWithMaximumSize(platform::Size maxSize, bool adjustHeight);
  void applyGradientMaskForFadeLength(float fadeLength) { applyGradientMaskForFadeLength(fadeLength, true); }
  void applyGradientMaskForFadeLength(float fadeLength, bool animated);

  // ---- Passed-through label properties (read from the main sub-label) ----
  const std::optional<std::string>& text() const { return subLabel_->text(); }
  void setText(std::optional<std::string> text);
  const platform::Font& font() const { return subLabel_->font(); }
  void setFont(const platform::Font& font);
  platform::AttributedString attributedText() const { return subLabel_->attributedText(); }
  void setAttributedText(std::optional<platform::AttributedString> text);
  platform::Color textColor() const { return subLabel_->textColor(); }
  void setTextColor(platform::Color color);
  std::optional<platform::Color> backgroundColor() const { return subLabel_->backgroundColor(); }
  void setBackgroundColor(std::optional<platform::Color> color) override;
  std::optional<platform::Color> shadowColor() const { return subLabel_->shadowColor(); }
  void setShadowColor(std::optional<platform::Color> color);
  platform::Size shadowOffset() const { return subLabel_->shadowOffset(); }
  void setShadowOffset(platform::Size offset);
  std::optional<platform::Color> highlightedTextColor() const { return subLabel_->highlightedTextColor(); }
  void setHighlightedTextColor(std::optional<platform::Color> color);
  bool isHighlighted() const { return subLabel_->isHighlighted(); }
  void setHighlighted(bool on);
  bool isEnabled() const { return subLabel_->isEnabled(); }
  void setEnabled(bool on);
  platform::BaselineAdjustment baselineAdjustment() const { return subLabel_->baselineAdjustment(); }
  void setBaselineAdjustment(platform::BaselineAdjustment adjustment);
  // Always one line, never shrinking.
  void setNumberOfLines(int) { Label::setNumberOfLines(1); }
  void setAdjustsFontSizeToFitWidth(bool) { Label::setAdjustsFontSizeToFitWidth(false); }
  void setMinimumFontSize(double) { Label::setMinimumFontSize(0); }
  void setMinimumScaleFactor(double) { Label::setMinimumScaleFactor(0); }

  // ---- Settings ----
  double rate() const { return rate_; }
  // Clears the scroll length: the leg time follows from the distance.
  void setRate(float rate);
  double lengthOfScroll() const { return lengthOfScroll_; }
  // Clears the rate.
  void setLengthOfScroll(double seconds);
  unsigned animationCurve() const { return animationCurve_; }
  // One of the four curve options (bits 16 and 17 only); others are ignored.
  void setAnimationCurve(unsigned curve);
  float continuousMarqueeExtraBuffer() const { return continuousMarqueeExtraBuffer_; }
  // Stored as its absolute value.
  void setContinuousMarqueeExtraBuffer(float points);
  float fadeLength() const { return fadeLength_; }
  void setFadeLength(float points);
  bool tapToScroll() const { return tapToScroll_; }
  void setTapToScroll(bool on);
  unsigned marqueeType() const { return marqueeType_; }
  void setMarqueeType(unsigned type);
  bool labelize() const { return labelize_; }
  void setLabelize(bool on);
  bool holdScrolling() const { return holdScrolling_; }
  void setHoldScrolling(bool on);
  float animationDelay() const { return animationDelay_; }
  void setAnimationDelay(float seconds) { animationDelay_ = seconds; }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  // Where the sub-label rests and where a leg takes it; reading a null
  // (reset) frame works out and stores a fall-back.
  platform::Rect homeLabelFrame();
  void setHomeLabelFrame(std::optional<platform::Rect> frame) { homeLabelFrame_ = frame; }
  platform::Rect awayLabelFrame();
  void setAwayLabelFrame(std::optional<platform::Rect> frame) { awayLabelFrame_ = frame; }
  // Clear, black, black, clear until set.
  const std::vector<platform::Color>& gradientColors();
  void setGradientColors(std::vector<platform::Color> colors) { gradientColors_ = std::move(colors); }
  const std::shared_ptr<platform::Label>& subLabel() const { return subLabel_; }
  bool isPaused() const { return isPaused_; }
  bool awayFromHome() const { return awayFromHome_; }
  bool orientationWillChange() const { return orientationWillChange_; }

  void setBounds(const platform::Rect& bounds) override;
  platform::Size sizeThatFits(platform::Size size) const override;
  void didMoveToSuperview() override;
  // The text is the sub-labels' to draw.
  void drawRect(const platform::Rect&) override {}

 private:
  // A set-up label with the fade cut to half the frame's width.
  static std::shared_ptr<ScrollingLabel> makeWithFade(platform::Rect frame, float fadeLength);
  void setupLabel();
  void observeNotifications();
  // Whether a notice's "controller" is this label's controller.
  bool isForMyController(const platform::Notification& notification) const;
  void returnLabelToOriginImmediately();
  void scrollAwayWithInterval(double interval, double delay);
  void scrollHomeWithInterval(double interval, double delay);
  void scrollContinuousWithInterval(double interval, double delay);
  // Whether the controller above shows its view in a window.
  bool controllerIsOnScreen() const;
  void refreshSubLabels(const std::vector<std::shared_ptr<platform::Label>>& labels);
  void forEachSubLabel(const std::function<void(platform::Label&)>& change);
  void removeCopies();
  std::weak_ptr<ScrollingLabel> weakSelf();

  bool labelize_ = false;
  bool holdScrolling_ = false;
  bool tapToScroll_ = false;
  bool isPaused_ = false;
  bool awayFromHome_ = false;
  bool orientationWillChange_ = false;
  unsigned animationCurve_ = 0;  // ease-in-out
  unsigned marqueeType_ = kScrollingLabelLeftRight;
  float rate_ = 0;                          // points per second; 0: the scroll length decides
  float continuousMarqueeExtraBuffer_ = 0;  // points between the copies
  float fadeLength_ = 0;                    // points at each edge
  float animationDelay_ = 0;                // seconds before each leg
  std::shared_ptr<platform::Label> subLabel_;
  platform::NotificationToken orientationObserver_;
  platform::NotificationToken rotationEndObserver_;
  std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer_;
  std::optional<std::vector<platform::Color>> gradientColors_;
  double lengthOfScroll_ = kScrollingLabelDefaultScrollLength;  // seconds a leg takes
  double animationDuration_ = 0;  // the leg time the last layout worked out
  std::optional<platform::Rect> homeLabelFrame_;
  std::optional<platform::Rect> awayLabelFrame_;
};

}  // namespace talvenor
