#include "platform/ui/layer.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/ui/transaction.h"

namespace talvenor::platform {

Layer::~Layer() {
  for (auto& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
  for (auto& [key, running] : running_) {
    if (running.timer) running.timer->invalidate();
  }
}

std::shared_ptr<Layer> Layer::create() {
  auto layer = std::make_shared<Layer>();
  layer->implicitActions_ = true;
  return layer;
}

void Layer::setTransform(const Transform3D& transform) {
  if (transform == transform_) return;
  transform_ = transform;
  if (!implicitActions_ || Transaction::disableActions() || Transaction::animationDuration() <= 0) return;
  LayerAnimation animation;
  animation.keyPath = "transform";
  animation.duration = Transaction::animationDuration();
  animation.timingFunction = kTimingDefault;
  addAnimation(std::move(animation), "transform");
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  if (!layer || layer.get() == this) return;
  // Held here while it leaves its old superlayer, which may own it alone.
  std::shared_ptr<Layer> keep = layer;
  keep->removeFromSuperlayer();
  keep->superlayer_ = this;
  sublayers_.push_back(std::move(keep));
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  auto& siblings = superlayer_->sublayers_;
  superlayer_ = nullptr;
  std::erase_if(siblings, [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
}

void Layer::addAnimation(LayerAnimation animation, const std::string& key) {
  std::string name = key.empty() ? (animation.type.empty() ? animation.keyPath : "transition") : key;
  if (running_.count(name)) stop(name, false);
  if (animation.duration <= 0) animation.duration = 0.25;
  history_.emplace_back(name, animation);
  double total = animation.beginTime + animation.duration;
  // The timer holds only the key: the layer may be gone when it fires, and
  // then the destructor has invalidated it.
  auto timer = Timer::create(total, false, [this, name](Timer&) { stop(name, true); });
  running_[name] = Running{std::move(animation), timer};
  order_.push_back(name);
  RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
}

const LayerAnimation* Layer::animationForKey(const std::string& key) const {
  auto it = running_.find(key);
  return it == running_.end() ? nullptr : &it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const { return order_; }

void Layer::removeAnimationForKey(const std::string& key) { stop(key, false); }

void Layer::removeAllAnimations() {
  std::vector<std::string> keys = order_;
  for (const std::string& key : keys) stop(key, false);
}

void Layer::stop(const std::string& key, bool finished) {
  auto it = running_.find(key);
  if (it == running_.end()) return;
  Running running = std::move(it->second);
  running_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
  if (running.timer) running.timer->invalidate();
  if (running.animation.didStop) running.animation.didStop(finished);
}

}  // namespace talvenor::platform
