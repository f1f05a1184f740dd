/*
 * Keeps the count of scheduled request streams and the indicator flag under the connection pool's
 * lock, and drives the application's activity indicator on the main thread. Scheduling raises the
 * count and shows the indicator. Unscheduling lowers it and, at zero, queues a delayed hide that
 * checks the count again before hiding. Each schedule begins a BackgroundWork span that its
 * unschedule ends, so the two calls must come in pairs.
 */
#include "net/WireNetworkActivity.h"

#include <mutex>

#include "net/WireConnectionPool.h"
#include "platform/foundation/background_work.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread.h"
#include "platform/ui/application.h"

namespace talvenor {

namespace {

int g_runningRequestCount = 0;            // guarded by the connections lock
bool g_shouldUpdateIndicator = true;      // guarded by the connections lock
// The target of the delayed hide, so a later one replaces an earlier one.
const char kHideTarget = 0;

void setIndicatorVisible(bool visible) {
  platform::performOnMainThread(
      [visible] { platform::Application::sharedApplication()->setNetworkActivityIndicatorVisible(visible); },
      platform::Thread::isMainThread());
}

// The count is read under the lock, but the hide itself runs after the lock is released.
void hideIfNeeded() {
  int running;
  {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    running = g_runningRequestCount;
  }
  if (running == 0) wireHideNetworkActivityIndicator();
}

}  // namespace

void wireRequestStreamScheduled() {
  // BackgroundWork begins before the lock is taken, and on unschedule it ends only after the lock
  // is released.
  platform::BackgroundWork::begin();
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  ++g_runningRequestCount;
  if (g_shouldUpdateIndicator) wireShowNetworkActivityIndicator();
}

void wireRequestStreamUnscheduled() {
  {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    --g_runningRequestCount;
    // The delayed hide is queued only when the count reaches exactly 0 and the engine drives the
    // indicator.
    if (g_shouldUpdateIndicator && g_runningRequestCount == 0) {
      platform::performOnMainThread(wireHideNetworkActivityIndicatorAfterDelay, platform::Thread::isMainThread());
    }
  }
  platform::BackgroundWork::end();
}

int wireRunningRequestCount() {
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  return g_runningRequestCount;
}

bool wireShouldUpdateNetworkActivityIndicator() {
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  return g_shouldUpdateIndicator;
}

void wireSetShouldUpdateNetworkActivityIndicator(bool update) {
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  g_shouldUpdateIndicator = update;
}

void wireShowNetworkActivityIndicator() { setIndicatorVisible(true); }

void wireHideNetworkActivityIndicator() { setIndicatorVisible(false); }

void wireHideNetworkActivityIndicatorAfterDelay() {
  // The hide is keyed on kHideTarget's address. hideIfNeeded reads the count again after 0.5 s, so
  // a request scheduled in between keeps the indicator visible.
  platform::RunLoop::performAfterDelay(&kHideTarget, "hideNetworkActivityIndicatorIfNeeeded", {}, 0.5, hideIfNeeded);
}

}  // namespace talvenor
