/*
 * Runs a handler repeatedly on a fresh serial queue through a dispatch timer source, converting
 * the minute settings to seconds; each start first cancels any earlier source.
 */
#include "sdk/PimApi/JsUpdateTimer.h"

#include "platform/foundation/dispatch.h"

namespace talvenor {

namespace {
constexpr double kSecondsPerMinute = 60;
}  // namespace

JsUpdateTimer::JsUpdateTimer(unsigned interval, unsigned delay) : interval_(interval), delay_(delay) {}

JsUpdateTimer::~JsUpdateTimer() { stop(); }

void JsUpdateTimer::start(std::function<void()> handler) {
  stop();
  queue_ = platform::DispatchQueue::create(kQueueLabel);
  timer_ = platform::DispatchTimerSource::create(queue_);
  // Minutes become seconds here: a delay of 5 and an interval of 30 give a first firing after 300
  // s, then every 1800 s.
  timer_->setTimer(delay_ * kSecondsPerMinute, interval_ * kSecondsPerMinute, 0);
  timer_->setEventHandler(std::move(handler));
  timer_->resume();
}

void JsUpdateTimer::stop() {
  if (timer_) timer_->cancel();
  timer_ = nullptr;
}

}  // namespace talvenor
