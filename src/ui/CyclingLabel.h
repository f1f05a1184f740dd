// A view that shows a text and, whenever the text changes, moves from the
// old text to the new one with a short transition: fades, zooms and
// scrolls, combined as bits, or a transition of the owner's own. It keeps
// two plain labels over its whole bounds and alternates between them: the
// new text goes into the label not shown, which is animated in while the
// shown one is animated out. The catalogue's countdown rolls its digits
// with it.
//
// Label properties pass through: getters read the label shown, setters
// write both labels, so the entering label always looks like the leaving
// one.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

// Transition effect bits. Their steps run in this order (1, 4, 16/32 before
// the animation; 1, 2, 8, 4, 16/32 inside it); with both scroll bits the
// positions of 32 are applied last and win.
enum CyclingLabelTransitionEffect : std::int32_t {
  kCyclingLabelTransitionEffectDefault = 0,  // the owner's own closures
  kCyclingLabelTransitionEffectFadeIn = 1 << 0,
  kCyclingLabelTransitionEffectFadeOut = 1 << 1,
  kCyclingLabelTransitionEffectZoomIn = 1 << 2,
  kCyclingLabelTransitionEffectZoomOut = 1 << 3,
  kCyclingLabelTransitionEffectScrollUp = 1 << 4,
  kCyclingLabelTransitionEffectScrollDown = 1 << 5,
  kCyclingLabelTransitionEffectCrossFade = kCyclingLabelTransitionEffectFadeIn | kCyclingLabelTransitionEffectFadeOut,
};

inline constexpr double kCyclingLabelDefaultDuration = 0.3;  // seconds

class CyclingLabel : public platform::View {
 public:
  // Prepares the entering label before the animation.
  using PreTransitionBlock = std::function<void(platform::Label& entering)>;
  // Sets both labels' end states inside the animation.
  using TransitionBlock = std::function<void(platform::Label& leaving, platform::Label& entering)>;

  // Use create(): the set-up adds the labels as subviews.
  explicit CyclingLabel(platform::Rect frame) : View(frame) {}
  // initWithFrame: a cross-fade of 0.3 s.
  static std::shared_ptr<CyclingLabel> create(platform::Rect frame);
  // initWithFrame:andTransitionType: the effect bits, 0.3 s.
  static std::shared_ptr<CyclingLabel> create(platform::Rect frame, std::int32_t effect);

  // Makes the two labels (the first shown, both empty), then the effect and
  // the duration.
  void setupWithEffect(std::int32_t effect, double duration);

  // Puts the text into the label not shown and transitions to it, over the
  // duration or at once. The same text again still transitions.
  void setText(std::optional<std::string> text, bool animated);
  void setText(std::optional<std::string> text) { setText(std::move(text), true); }
  const std::optional<std::string>& text() const { return currentLabel_->text(); }

  std::int32_t transitionEffect() const { return transitionEffect_; }
  // Stores the bits and rebuilds the closures (see prepareTransitionBlocks).
  void setTransitionEffect(std::int32_t effect);
  double transitionDuration() const { return transitionDuration_; }
  void setTransitionDuration(double seconds) { transitionDuration_ = seconds; }
  const PreTransitionBlock& preTransitionBlock() const { return preTransitionBlock_; }
  void setPreTransitionBlock(PreTransitionBlock block) { preTransitionBlock_ = std::move(block); }
  const TransitionBlock& transitionBlock() const { return transitionBlock_; }
  void setTransitionBlock(TransitionBlock block) { transitionBlock_ = std::move(block); }
  const std::vector<std::shared_ptr<platform::Label>>& labels() const { return labels_; }
  void setLabels(std::vector<std::shared_ptr<platform::Label>> labels) { labels_ = std::move(labels); }
  const std::shared_ptr<platform::Label>& currentLabel() const { return currentLabel_; }
  void setCurrentLabel(std::shared_ptr<platform::Label> label) { currentLabel_ = std::move(label); }
  unsigned currentLabelIndex() const { return currentLabelIndex_; }

  // With effect 0 the closures stay as they are (an owner's custom
  // transition); otherwise both become the built-in steps of the effect.
  void prepareTransitionBlocks();
  unsigned nextLabelIndex() const;
  // Alpha 1, no transform, frame = this view's bounds.
  void resetLabel(platform::Label& label) const;

  // ---- Passed-through label properties ----
  const platform::Font& font() const { return currentLabel_->font(); }
  void setFont(const platform::Font& font);
  platform::Color textColor() const { return currentLabel_->textColor(); }
  void setTextColor(platform::Color color);
  std::optional<platform::Color> shadowColor() const { return currentLabel_->shadowColor(); }
  void setShadowColor(std::optional<platform::Color> color);
  platform::Size shadowOffset() const { return currentLabel_->shadowOffset(); }
  void setShadowOffset(platform::Size offset);
  platform::TextAlignment textAlignment() const { return currentLabel_->textAlignment(); }
  void setTextAlignment(platform::TextAlignment alignment);
  platform::LineBreakMode lineBreakMode() const { return currentLabel_->lineBreakMode(); }
  void setLineBreakMode(platform::LineBreakMode mode);
  int numberOfLines() const { return currentLabel_->numberOfLines(); }
  void setNumberOfLines(int lines);
  bool adjustsFontSizeToFitWidth() const { return currentLabel_->adjustsFontSizeToFitWidth(); }
  void setAdjustsFontSizeToFitWidth(bool on);
  double minimumFontSize() const { return currentLabel_->minimumFontSize(); }
  void setMinimumFontSize(double size);
  platform::BaselineAdjustment baselineAdjustment() const { return currentLabel_->baselineAdjustment(); }
  void setBaselineAdjustment(platform::BaselineAdjustment adjustment);

 private:
  void forEachLabel(const std::function<void(platform::Label&)>& change);

  unsigned currentLabelIndex_ = 0;
  std::int32_t transitionEffect_ = kCyclingLabelTransitionEffectCrossFade;
  PreTransitionBlock preTransitionBlock_;
  TransitionBlock transitionBlock_;
  std::vector<std::shared_ptr<platform::Label>> labels_;
  std::shared_ptr<platform::Label> currentLabel_;
  double transitionDuration_ = kCyclingLabelDefaultDuration;
};

}  // namespace talvenor
