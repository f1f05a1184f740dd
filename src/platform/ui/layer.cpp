#include "platform/ui/layer.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"

namespace talvenor::platform {

Layer::~Layer() {
  for (auto& [key, running] : running_) {
    if (running.timer) running.timer->invalidate();
  }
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
