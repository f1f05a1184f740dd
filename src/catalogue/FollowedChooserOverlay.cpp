/*
 * Lays the chooser over the app shell and removes it when the choice completes. The chooser is
 * kept in slot_, a shared holder. The fade's completion reaches that holder only through a weak
 * reference, so it releases the chooser only if the overlay still exists.
 */
#include "catalogue/FollowedChooserOverlay.h"

#include "shell/AppShellHost.h"
#include "catalogue/FirstPageSeletedAttentionClassViewController.h"
#include "catalogue/FollowedCategories.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

FollowedChooserOverlay::~FollowedChooserOverlay() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void FollowedChooserOverlay::show(std::shared_ptr<FirstPageSeletedAttentionClassViewController> chooser,
                                  platform::Rect frame) {
  *slot_ = std::move(chooser);
  auto view = (*slot_)->view();
  view->setFrame(frame);
  if (auto host = AppShellHost::overlayHostView()) host->addSubview(view);
  auto center = platform::NotificationCenter::defaultCenter();
  // Removing the observer first keeps a repeated show from registering twice.
  center->removeObserver(this, kAttentionClassesCompleteNotification, nullptr);
  center->addObserver(this, kAttentionClassesCompleteNotification, nullptr,
                      [this](const platform::Notification&) { haveSelectedAttentionClassesComplete(); });
}

void FollowedChooserOverlay::haveSelectedAttentionClassesComplete() {
  // Stops listening before fading, so a second completion notification starts no second fade.
  platform::NotificationCenter::defaultCenter()->removeObserver(this, kAttentionClassesCompleteNotification, nullptr);
  if (!*slot_) return;
  auto view = (*slot_)->view();
  std::weak_ptr<std::shared_ptr<FirstPageSeletedAttentionClassViewController>> slot = slot_;
  platform::View::animateWithDuration(
      kChooserFadeDuration, [view] { view->setAlpha(0); },
      [view, slot](bool) {
        view->removeFromSuperview();
        // If the overlay was destroyed in the meantime, the slot is gone and nothing is reset.
        if (auto held = slot.lock()) held->reset();
      });
}

}  // namespace talvenor
