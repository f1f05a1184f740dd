/*
 * Implements the two-label cycling view. Set-up builds both labels, shows the first and turns the
 * effect bits into a pair of closures. setText then loads the hidden label, resets it, lets the
 * pre-transition closure set its start state, and runs the transition closure inside an animation
 * or at once; a completion hides the label that left. Property setters fan out to both labels
 * through forEachLabel, so either one can enter next.
 */
#include "ui/CyclingLabel.h"

#include <cmath>

namespace talvenor {

using platform::AffineTransform;
using platform::Label;
using platform::Rect;

namespace {

// Only the y origin moves; x, width and height of the frame stay as they are.
void setOriginY(Label& label, double y) {
  Rect frame = label.frame();
  frame.origin.y = y;
  label.setFrame(frame);
}

// Vertically centred in a view of the given height, to the nearest point.
double centredY(double viewHeight, const Label& label) {
  // For example, view height 40 and label height 25 give 20 - 12.5 = 7.5, which std::round takes
  // to 8.
  return std::round(viewHeight * 0.5 - label.frame().height() * 0.5);
}

}  // namespace

std::shared_ptr<CyclingLabel> CyclingLabel::create(Rect frame) {
  return create(frame, kCyclingLabelTransitionEffectCrossFade);
}

std::shared_ptr<CyclingLabel> CyclingLabel::create(Rect frame, std::int32_t effect) {
  auto view = std::make_shared<CyclingLabel>(frame);
  // Set-up runs only after make_shared, because prepareTransitionBlocks calls shared_from_this,
  // which needs the view to be owned by a shared_ptr already.
  view->setupWithEffect(effect, kCyclingLabelDefaultDuration);
  return view;
}

void CyclingLabel::setupWithEffect(std::int32_t effect, double duration) {
  std::vector<std::shared_ptr<Label>> labels;
  labels.reserve(2);
  for (int i = 0; i < 2; ++i) {
    // Each label covers the view's bounds at set-up time and stays hidden until it is chosen.
    auto label = Label::create(bounds());
    addSubview(label);
    label->setBackgroundColor(platform::Color::clearColor());
    label->setHidden(true);
    label->setNumberOfLines(0);
    labels.push_back(std::move(label));
  }
  // Index 0 and currentLabel_ must name the same label, since nextLabelIndex steps from the index
  // while setText reads currentLabel_.
  currentLabelIndex_ = 0;
  currentLabel_ = labels.front();
  labels_ = std::move(labels);
  currentLabel_->setHidden(false);
  // The labels exist before the closures are built; the closures read the view's bounds only when
  // they run.
  setTransitionEffect(effect);
  setTransitionDuration(duration);
}

void CyclingLabel::setTransitionEffect(std::int32_t effect) {
  transitionEffect_ = effect;
  prepareTransitionBlocks();
}

void CyclingLabel::prepareTransitionBlocks() {
  const std::int32_t effect = transitionEffect_;
  // At set-up with effect 0 nothing has been assigned yet, so both closures stay empty and setText
  // falls back to its own alpha cross-fade.
  if (effect == kCyclingLabelTransitionEffectDefault) return;
  // The steps hold the view weakly: the view owns them.
  std::weak_ptr<CyclingLabel> weak = std::static_pointer_cast<CyclingLabel>(shared_from_this());
  // Start states: scroll up puts the entering label just below the view (y = view height), scroll
  // down just above it (y = minus its height).
  preTransitionBlock_ = [weak, effect](Label& entering) {
    auto self = weak.lock();
    if (!self) return;
    double viewHeight = self->bounds().height();
    if (effect & kCyclingLabelTransitionEffectFadeIn) entering.setAlpha(0);
    if (effect & kCyclingLabelTransitionEffectZoomIn) entering.setTransform(AffineTransform::makeScale(0.5, 0.5));
    if (effect & kCyclingLabelTransitionEffectScrollUp) setOriginY(entering, viewHeight);
    if (effect & kCyclingLabelTransitionEffectScrollDown) setOriginY(entering, -entering.frame().height());
  };
  // End states: scroll up sends the leaving label above the top and the entering one to the
  // centre; scroll down sends the leaving one below the bottom.
  transitionBlock_ = [weak, effect](Label& leaving, Label& entering) {
    auto self = weak.lock();
    if (!self) return;
    double viewHeight = self->bounds().height();
    if (effect & kCyclingLabelTransitionEffectFadeIn) entering.setAlpha(1);
    if (effect & kCyclingLabelTransitionEffectFadeOut) leaving.setAlpha(0);
    if (effect & kCyclingLabelTransitionEffectZoomOut) leaving.setTransform(AffineTransform::makeScale(1.5, 1.5));
    if (effect & kCyclingLabelTransitionEffectZoomIn) entering.setTransform(AffineTransform::identity());
    if (effect & kCyclingLabelTransitionEffectScrollUp) {
      setOriginY(leaving, -leaving.frame().height());
      setOriginY(entering, centredY(viewHeight, entering));
    }
    if (effect & kCyclingLabelTransitionEffectScrollDown) {
      setOriginY(leaving, viewHeight);
      setOriginY(entering, centredY(viewHeight, entering));
    }
  };
}

unsigned CyclingLabel::nextLabelIndex() const {
  if (labels_.empty()) return 0;
  // With two labels, index 1 gives (1 + 1) % 2 = 0, so the two alternate.
  return static_cast<unsigned>((currentLabelIndex_ + 1) % labels_.size());
}

// The label was last used as the leaving one, so its faded alpha, zoom transform and scrolled
// frame are undone here.
void CyclingLabel::resetLabel(Label& label) const {
  label.setAlpha(1);
  label.setTransform(AffineTransform::identity());
  label.setFrame(bounds());
}

void CyclingLabel::setText(std::optional<std::string> text, bool animated) {
  if (labels_.empty() || !currentLabel_) return;
  unsigned index = nextLabelIndex();
  std::shared_ptr<Label> entering = labels_[index];
  std::shared_ptr<Label> leaving = currentLabel_;
  // The reset follows the new text and precedes the pre-transition step, so that step always
  // starts from a full-size label at the bounds.
  entering->setText(std::move(text));
  resetLabel(*entering);
  // The switch happens before the animation, so text() and the getters already read the new label
  // while it is still animating in.
  currentLabel_ = entering;
  currentLabelIndex_ = index;
  if (preTransitionBlock_) {
    preTransitionBlock_(*entering);
  } else {
    // Without a pre-transition closure, the entering label starts fully transparent.
    entering->setAlpha(0);
  }
  // The label is shown only once its start state is set.
  entering->setHidden(false);
  // The transition closure is read when the animations run, not when they are built; leaving and
  // entering are held by shared_ptr.
  auto animations = [this, leaving, entering] {
    if (transitionBlock_) {
      transitionBlock_(*leaving, *entering);
    } else {
      leaving->setAlpha(0);
      entering->setAlpha(1);
    }
  };
  // Weak: the completion waits on the label's own layer.
  auto completion = [weakLeaving = std::weak_ptr<Label>(leaving)](bool finished) {
    auto label = weakLeaving.lock();
    // An interrupted animation (finished false) leaves the old label visible.
    if (label && finished) label->setHidden(true);
  };
  if (animated) {
    auto keep = shared_from_this();
    View::animateWithDuration(transitionDuration_, animations, completion);
  } else {
    // Without animation, the end states apply at once and the leaving label is hidden straight
    // away.
    animations();
    completion(true);
  }
}

void CyclingLabel::forEachLabel(const std::function<void(Label&)>& change) {
  // Every label is changed, hidden ones included, so the next one to enter already matches.
  for (const auto& label : labels_) change(*label);
}

void CyclingLabel::setFont(const platform::Font& font) {
  forEachLabel([&](Label& l) { l.setFont(font); });
}
void CyclingLabel::setTextColor(platform::Color color) {
  forEachLabel([&](Label& l) { l.setTextColor(color); });
}
void CyclingLabel::setShadowColor(std::optional<platform::Color> color) {
  forEachLabel([&](Label& l) { l.setShadowColor(color); });
}
void CyclingLabel::setShadowOffset(platform::Size offset) {
  forEachLabel([&](Label& l) { l.setShadowOffset(offset); });
}
void CyclingLabel::setTextAlignment(platform::TextAlignment alignment) {
  forEachLabel([&](Label& l) { l.setTextAlignment(alignment); });
}
void CyclingLabel::setLineBreakMode(platform::LineBreakMode mode) {
  forEachLabel([&](Label& l) { l.setLineBreakMode(mode); });
}
void CyclingLabel::setNumberOfLines(int lines) {
  forEachLabel([&](Label& l) { l.setNumberOfLines(lines); });
}
void CyclingLabel::setAdjustsFontSizeToFitWidth(bool on) {
  forEachLabel([&](Label& l) { l.setAdjustsFontSizeToFitWidth(on); });
}
void CyclingLabel::setMinimumFontSize(double size) {
  forEachLabel([&](Label& l) { l.setMinimumFontSize(size); });
}
void CyclingLabel::setBaselineAdjustment(platform::BaselineAdjustment adjustment) {
  forEachLabel([&](Label& l) { l.setBaselineAdjustment(adjustment); });
}

}  // namespace talvenor
