// The periodic script-package check: a dispatch timer source on a serial
// queue of its own ("JS_UPDATE_TIMER_QUEUE") that first fires `delay`
// minutes after start and then every `interval` minutes, running the
// handler on that queue, so firings never overlap. Stopping or dropping the
// timer cancels the source: a stopped timer fires no more.
//
// Thread safety: start, stop and destruction from one thread at a time;
// the handler runs on the timer's queue.
#pragma once

#include <functional>
#include <memory>

namespace talvenor::platform {
class DispatchQueue;
class DispatchTimerSource;
}  // namespace talvenor::platform

namespace talvenor {

class JsUpdateTimer final {
 public:
  static constexpr const char* kQueueLabel = "JS_UPDATE_TIMER_QUEUE";

  // Minutes between firings and before the first one.
  JsUpdateTimer(unsigned interval, unsigned delay);
  ~JsUpdateTimer();
  JsUpdateTimer(const JsUpdateTimer&) = delete;
  JsUpdateTimer& operator=(const JsUpdateTimer&) = delete;

  unsigned interval() const { return interval_; }
  unsigned delay() const { return delay_; }

  // Starts firing `handler` (a running timer is stopped first).
  void start(std::function<void()> handler);
  void stop();

 private:
  unsigned interval_;
  unsigned delay_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::shared_ptr<platform::DispatchTimerSource> timer_;
};

}  // namespace talvenor
