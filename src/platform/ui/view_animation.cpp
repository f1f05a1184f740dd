/*
 * Records which views' animatable properties change while an animation block is open, and turns
 * them into layer animations when the block closes. The open block is reached through openBlock;
 * noteChange appends each view and key path to it once. animateWithDuration and the
 * beginAnimations/commitAnimations pair both save the previous openBlock and restore it on close,
 * so blocks nest and a change lands only in the innermost one. runBlock then adds one layer
 * animation per recorded change to a shared Group, whose completion is scheduled on the main run
 * loop once every member has reported its stop.
 */
#include "platform/ui/view_animation.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

namespace {

// The layer animations one block started; its completion runs when the
// last one stops.
struct Group {
  std::function<void(bool)> completion;
  // Layer animations not yet stopped, plus one guard count held by whoever is still filling the
  // group.
  int pending = 0;
  // Becomes false once any member reports it did not finish, since finish ANDs each report in.
  bool finished = true;

  static void finish(const std::shared_ptr<Group>& group, bool finished) {
    group->finished = group->finished && finished;
    // Only the call that brings the count to zero completes the group. Example: two animations
    // plus the guard give 3; releasing the guard makes 2, and the second didStop brings it to 0.
    if (--group->pending == 0) complete(group);
  }
  static void complete(const std::shared_ptr<Group>& group) {
    if (!group->completion) return;
    // Moved out so it runs at most once; an empty completion means nobody is told.
    auto completion = std::move(group->completion);
    bool finished = group->finished;
    // The completion runs on a later run loop turn, never inside a didStop or inside the call that
    // closed the block.
    RunLoop::main()->perform([completion, finished] { completion(finished); });
  }
};

struct Block {
  double duration;
  double delay;
  std::string timing;
  std::vector<std::pair<std::weak_ptr<View>, std::string>> changes;
};

// The block noteChange records into; nullptr outside any block and inside performWithoutAnimation.
Block* openBlock = nullptr;
bool animationsEnabled = true;

// The blocks opened by beginAnimations and not yet committed, innermost
// last, with their settings.
struct OpenAnimation {
  std::string animationID;
  void* context;
  // Defaults of 0.2 s, no delay, ease in and out, which the setAnimation calls may overwrite
  // before commit.
  Block block{0.2, 0, kTimingEaseInEaseOut, {}};
  View::AnimationDidStop didStop;
  Block* outer;
};
// unique_ptr keeps each OpenAnimation at a fixed address while the vector grows, since openBlock
// points into it.
std::vector<std::unique_ptr<OpenAnimation>> openAnimations;

std::string timingFor(unsigned options) {
  // Only bits 16 and 17 pick the curve. Example: kAnimationOptionCurveLinear |
  // kAnimationOptionRepeat masks to 3 << 16 and gives linear; a zero field gives ease in and out.
  switch (options & (3u << 16)) {
    case kAnimationOptionCurveEaseIn:
      return kTimingEaseIn;
    case kAnimationOptionCurveEaseOut:
      return kTimingEaseOut;
    case kAnimationOptionCurveLinear:
      return kTimingLinear;
    default:
      return kTimingEaseInEaseOut;
  }
}

std::string transitionFor(unsigned options) {
  // Bits 20 to 22 pick the transition; None and CrossDissolve both reach the default and give a
  // fade.
  switch (options & (7u << 20)) {
    case kAnimationOptionTransitionFlipFromLeft:
      return "flipFromLeft";
    case kAnimationOptionTransitionFlipFromRight:
      return "flipFromRight";
    case kAnimationOptionTransitionCurlUp:
      return "curlUp";
    case kAnimationOptionTransitionCurlDown:
      return "curlDown";
    case kAnimationOptionTransitionFlipFromTop:
      return "flipFromTop";
    case kAnimationOptionTransitionFlipFromBottom:
      return "flipFromBottom";
    default:
      return kTransitionFade;
  }
}

void addToGroup(const std::shared_ptr<Group>& group, Layer& layer, LayerAnimation animation, const std::string& key) {
  ++group->pending;
  // The closure owns the group, keeping it alive until its last layer animation stops.
  animation.didStop = [group](bool finished) { Group::finish(group, finished); };
  layer.addAnimation(std::move(animation), key);
}

}  // namespace

void ViewAnimation::noteChange(View& view, const char* keyPath) {
  // Outside a block, or with animations disabled, the change takes effect without being recorded.
  if (!openBlock || !animationsEnabled) return;
  std::weak_ptr<View> weak = std::static_pointer_cast<View>(view.weak_from_this().lock());
  // A view with no owning shared_ptr, or one being destroyed, cannot be locked and is not
  // recorded.
  if (weak.expired()) return;
  for (auto& [v, key] : openBlock->changes) {
    // A property changed twice in one block is recorded once, so it yields one layer animation.
    if (key == keyPath && v.lock().get() == &view) return;
  }
  openBlock->changes.emplace_back(weak, keyPath);
}

void View::animateWithDuration(double duration, const std::function<void()>& animations,
                               std::function<void(bool)> completion) {
  animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

namespace {

// Starts the layer animations for what a closed block changed; the
// completion runs when they have all ended.
void runBlock(const Block& block, std::function<void(bool)> completion) {
  auto group = std::make_shared<Group>();
  group->completion = std::move(completion);
  // Count first, so that an animation replaced while the others are being
  // added cannot complete the group early.
  ++group->pending;
  // With zero duration and delay nothing is added; only the guard remains, and the completion is
  // scheduled with YES.
  if (block.duration > 0 || block.delay > 0) {
    for (auto& [weak, key] : block.changes) {
      auto view = weak.lock();
      if (!view) continue;
      LayerAnimation animation;
      animation.keyPath = key;
      animation.duration = block.duration;
      animation.beginTime = block.delay;
      animation.timingFunction = block.timing;
      // Keyed by the property's key path, so a later animation of the same property on the same
      // layer uses the same key.
      addToGroup(group, view->layer(), std::move(animation), key);
    }
  }
  Group::finish(group, true);
}

}  // namespace

void View::animateWithDuration(double duration, double delay, unsigned options,
                               const std::function<void()>& animations, std::function<void(bool)> completion) {
  // The block lives on this stack frame; openBlock is restored before runBlock, so no pointer to
  // it outlasts the call.
  Block block{duration, delay, timingFor(options), {}};
  Block* outer = openBlock;
  openBlock = &block;
  // The changes take effect here at once; noteChange only records which of them to animate.
  if (animations) animations();
  openBlock = outer;
  runBlock(block, std::move(completion));
}

void View::beginAnimations(const std::string& animationID, void* context) {
  auto open = std::make_unique<OpenAnimation>();
  open->animationID = animationID;
  open->context = context;
  open->outer = openBlock;
  openBlock = &open->block;
  openAnimations.push_back(std::move(open));
}

void View::setAnimationDuration(double seconds) {
  // Acts on the innermost open block only; outside begin/commit it does nothing.
  if (!openAnimations.empty()) openAnimations.back()->block.duration = seconds;
}

void View::setAnimationDelay(double seconds) {
  if (!openAnimations.empty()) openAnimations.back()->block.delay = seconds;
}

void View::setAnimationCurve(unsigned curveOption) {
  if (!openAnimations.empty()) openAnimations.back()->block.timing = timingFor(curveOption);
}

void View::setAnimationDidStop(AnimationDidStop handler) {
  if (!openAnimations.empty()) openAnimations.back()->didStop = std::move(handler);
}

void View::commitAnimations() {
  if (openAnimations.empty()) return;
  std::unique_ptr<OpenAnimation> open = std::move(openAnimations.back());
  openAnimations.pop_back();
  // Brings back whatever block was open before the matching beginAnimations, possibly an outer
  // one.
  openBlock = open->outer;
  std::function<void(bool)> completion;
  // Without a did-stop handler the completion stays empty, so Group::complete schedules nothing.
  if (open->didStop) {
    completion = [didStop = open->didStop, id = open->animationID, context = open->context](bool finished) {
      didStop(id, finished, context);
    };
  }
  runBlock(open->block, std::move(completion));
}

void View::transitionWithView(const std::shared_ptr<View>& view, double duration, unsigned options,
                              const std::function<void()>& animations, std::function<void(bool)> completion) {
  auto group = std::make_shared<Group>();
  group->completion = std::move(completion);
  ++group->pending;
  // Changes are applied without per-property animations; the whole view gets one transition
  // animation instead.
  performWithoutAnimation(animations);
  // A null view, disabled animations or a non-positive duration leave only the guard, so the
  // completion is scheduled with YES.
  if (view && animationsEnabled && duration > 0) {
    LayerAnimation animation;
    animation.type = transitionFor(options);
    animation.duration = duration;
    animation.timingFunction = timingFor(options);
    addToGroup(group, view->layer(), std::move(animation), "transition");
  }
  Group::finish(group, true);
}

void View::transitionFromView(const std::shared_ptr<View>& fromView, const std::shared_ptr<View>& toView,
                              double duration, unsigned options, std::function<void(bool)> completion) {
  // A null fromView gives no container, so no transition is recorded and, without the show/hide
  // option, nothing changes.
  auto container = fromView ? fromView->superview() : nullptr;
  transitionWithView(
      container, duration, options,
      [&] {
        if (options & kAnimationOptionShowHideTransitionViews) {
          if (fromView) fromView->setHidden(true);
          if (toView) toView->setHidden(false);
        } else if (container) {
          // toView goes just above fromView before fromView leaves, taking its place in the
          // stacking order.
          container->insertSubviewAboveSubview(toView, fromView.get());
          fromView->removeFromSuperview();
        }
      },
      std::move(completion));
}

void View::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
bool View::areAnimationsEnabled() { return animationsEnabled; }

void View::performWithoutAnimation(const std::function<void()>& actions) {
  Block* outer = openBlock;
  // Blocks opened inside actions set openBlock themselves and still record their changes.
  openBlock = nullptr;
  if (actions) actions();
  openBlock = outer;
}

}  // namespace talvenor::platform
