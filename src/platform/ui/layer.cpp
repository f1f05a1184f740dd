/*
 * Keeps each layer's lazily made details, its sublayer tree and its recorded animations. Adding an
 * animation puts it in running, its key in order and a copy in history; a one-shot main-run-loop
 * timer, set for the local time left divided by speed, later calls stop(key, true), which removes
 * the entry and calls didStop. Changing speed, timeOffset or beginTime sets every running timer
 * again from the new local time. details() reads without allocating and editDetails() allocates,
 * so plain reads never make the details.
 */
#include "platform/ui/layer.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/ui/transaction.h"

namespace talvenor::platform {

// Sublayers may still be held elsewhere, so their back pointer to this layer is cleared; the
// timers are invalidated because their callbacks capture this.
Layer::~Layer() {
  // No details means no sublayers and no animations to undo.
  if (!details_) return;
  for (auto& sublayer : details_->sublayers) sublayer->superlayer_ = nullptr;
  for (auto& [key, running] : details_->running) {
    if (running.timer) running.timer->invalidate();
  }
}

const Layer::Details& Layer::details() const {
  // One constant default shared by every layer that has no details yet.
  static const Details defaults;
  return details_ ? *details_ : defaults;
}

Layer::Details& Layer::editDetails() {
  if (!details_) details_ = std::make_unique<Details>();
  return *details_;
}

std::shared_ptr<Layer> Layer::create() {
  auto layer = std::make_shared<Layer>();
  // Only layers made here animate implicitly; a layer made by the plain constructor keeps the
  // default false.
  layer->implicitActions_ = true;
  return layer;
}

void Layer::setTransform(const Transform3D& transform) {
  // An equal transform neither writes nor animates.
  if (transform == details().transform) return;
  editDetails().transform = transform;
  // The new value is stored even when no animation follows.
  if (!implicitActions_ || Transaction::disableActions() || Transaction::animationDuration() <= 0) return;
  LayerAnimation animation;
  animation.keyPath = "transform";
  animation.duration = Transaction::animationDuration();
  animation.timingFunction = kTimingDefault;
  // Under the fixed key "transform", a second change stops the first animation unfinished.
  addAnimation(std::move(animation), "transform");
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  if (!layer || layer.get() == this) return;
  // Held here while it leaves its old superlayer, which may own it alone.
  std::shared_ptr<Layer> keep = layer;
  // Leaving the old superlayer first keeps the layer in only one sublayers list; adding it to its
  // current superlayer again moves it to the top.
  keep->removeFromSuperlayer();
  keep->superlayer_ = this;
  editDetails().sublayers.push_back(std::move(keep));
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  auto& siblings = superlayer_->editDetails().sublayers;
  // Cleared before the erase, which may release this layer's last owner.
  superlayer_ = nullptr;
  std::erase_if(siblings, [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
}

void Layer::addAnimation(LayerAnimation animation, const std::string& key) {
  // An empty key with type "push" is kept under "transition"; an empty key with keyPath "opacity"
  // is kept under "opacity".
  std::string name = key.empty() ? (animation.type.empty() ? animation.keyPath : "transition") : key;
  // The old animation's didStop(false) runs before the new one is recorded.
  if (details().running.count(name)) stop(name, false);
  // A zero or negative duration becomes 0.25, and history records that value.
  if (animation.duration <= 0) animation.duration = 0.25;
  Details& details = editDetails();
  details.history.emplace_back(name, animation);
  Running& running = details.running[name];
  // The delay counts from now in local time: local time 10 and beginTime 0.5 give start 10.5.
  running.start = localTime() + animation.beginTime;
  running.animation = std::move(animation);
  details.order.push_back(name);
  // The reference into the map stays valid, since inserting into a std::map moves no entries.
  schedule(name, running);
}

void Layer::schedule(const std::string& key, Running& running) {
  if (running.timer) running.timer->invalidate();
  running.timer.reset();
  const double speed = details().speed;
  if (speed <= 0) return;  // frozen: no time passes
  // With start 10.5, duration 0.25 and local time 10.6, 0.15 is left; at speed 2 the timer fires
  // after 0.075 seconds of media time. A negative remainder clamps to 0.
  double left = running.start + running.animation.duration - localTime();
  // The timer holds only the key: the layer may be gone when it fires, and
  // then the destructor has invalidated it.
  running.timer = Timer::create(std::max(left, 0.0) / speed, false, [this, key](Timer&) { stop(key, true); });
  RunLoop::main()->addTimer(running.timer, kRunLoopCommonModes);
}

void Layer::rescheduleAll() {
  // Every running animation's timer is replaced.
  for (auto& [key, running] : editDetails().running) schedule(key, running);
}

double Layer::mediaTime() { return Clock::now(); }

double Layer::convertTime(double mediaTime) const {
  const Details& time = details();
  // Media time 100, beginTime 90, speed 2 and offset 1 give local time 21.
  return (mediaTime - time.beginTime) * time.speed + time.timeOffset;
}

void Layer::setSpeed(double speed) {
  editDetails().speed = speed;
  rescheduleAll();
}

void Layer::setTimeOffset(double offset) {
  editDetails().timeOffset = offset;
  rescheduleAll();
}

void Layer::setBeginTime(double time) {
  editDetails().beginTime = time;
  rescheduleAll();
}

std::optional<double> Layer::animationProgress(const std::string& key) const {
  const auto& running = details().running;
  auto it = running.find(key);
  if (it == running.end()) return std::nullopt;
  double elapsed = localTime() - it->second.start;
  // Before the delay ends the elapsed time is negative and clamps to 0; the duration is never 0
  // here, as addAnimation replaced any duration of 0 or less.
  return std::clamp(elapsed / it->second.animation.duration, 0.0, 1.0);
}

const LayerAnimation* Layer::animationForKey(const std::string& key) const {
  const auto& running = details().running;
  auto it = running.find(key);
  return it == running.end() ? nullptr : &it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const { return details().order; }

void Layer::removeAnimationForKey(const std::string& key) { stop(key, false); }

void Layer::removeAllAnimations() {
  // Copied because stop erases from order while the loop runs.
  std::vector<std::string> keys = details().order;
  for (const std::string& key : keys) stop(key, false);
}

void Layer::stop(const std::string& key, bool finished) {
  if (!details_) return;
  auto it = details_->running.find(key);
  if (it == details_->running.end()) return;
  // Moved out and erased before didStop, so a didStop that adds or removes animations sees the map
  // without this one.
  Running running = std::move(it->second);
  details_->running.erase(it);
  std::erase(details_->order, key);
  // Needed when stopping early; a fired one-shot timer is invalidated too.
  if (running.timer) running.timer->invalidate();
  if (running.animation.didStop) running.animation.didStop(finished);
}

std::shared_ptr<GradientLayer> GradientLayer::create() {
  auto layer = std::make_shared<GradientLayer>();
  // As in Layer::create, a layer made here animates its transform implicitly.
  layer->implicitActions_ = true;
  return layer;
}

}  // namespace talvenor::platform
