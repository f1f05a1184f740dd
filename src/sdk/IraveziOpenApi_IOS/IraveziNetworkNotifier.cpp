/*
 * Watches whether a host can be reached and shows a network-error alert when it cannot. start
 * probes the host once and, only if it is reachable, arms a repeating one-second timer and a
 * reachability-change observer. The timer alerts while the host stays down, while a change to not
 * reachable tears the watch down before alerting. alert_ keeps at most one such alert on screen.
 */
#include "sdk/IraveziOpenApi_IOS/IraveziNetworkNotifier.h"

#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/ui/alert_view.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/IVOSDKReachability.h"

namespace talvenor {

namespace {
constexpr double kCheckInterval = 1.0;  // seconds
}  // namespace

IraveziNetworkNotifier::~IraveziNetworkNotifier() { stop(); }

bool IraveziNetworkNotifier::start(const std::string& hostName) {
  // Restarting first drops any old timer and observer, so two watches never run at once.
  stop();
  reachHost_ = IVOSDKReachability::reachabilityWithHostName(hostName);
  // An unreachable host returns false with no timer or observer, though reachHost_ stays set.
  if (!isReachable()) return false;
  timer_ = platform::Timer::scheduledTimer(kCheckInterval, true, [this](platform::Timer&) { onTimer(); });
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kIVOSDKReachabilityChangedNotification, platform::NotificationCenter::senderOf(reachHost_),
      [this](const platform::Notification&) { reachabilityChanged(); });
  return reachHost_->startNotifier();
}

void IraveziNetworkNotifier::stop() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  if (reachHost_) reachHost_->stopNotifier();
}

void IraveziNetworkNotifier::onTimer() {
  if (!isReachable()) showNetworkAlert();
}

void IraveziNetworkNotifier::reachabilityChanged() {
  if (isReachable()) return;
  // Stopping before the alert keeps the timer from raising further alerts for the same outage.
  stop();
  showNetworkAlert();
}

void IraveziNetworkNotifier::showNetworkAlert() {
  // A still-visible earlier alert suppresses this one; the weak reference does not keep it alive.
  if (auto shown = alert_.lock(); shown && shown->isVisible()) return;
  auto alert = std::make_shared<platform::AlertView>(IraveziOAuth::kNetworkErrorTitle,
                                                     IraveziOAuth::kNetworkErrorMessage,
                                                     std::weak_ptr<platform::AlertViewDelegate>(),
                                                     std::string(IraveziOAuth::kAlertButton));
  alert->show();
  alert_ = alert;
}

bool IraveziNetworkNotifier::isReachable() const {
  return reachHost_ && reachHost_->currentReachabilityStatus() != IVOSDKReachability::kNotReachable;
}

}  // namespace talvenor
