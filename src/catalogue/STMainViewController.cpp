#include "catalogue/STMainViewController.h"

#include "app/shell/AppShellHost.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FirstPageSeletedAttentionClassViewController.h"
#include "catalogue/FollowedCategories.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/color.h"
#include "platform/ui/view.h"

namespace talvenor {

namespace {

// Screens shorter than this give the chooser their own height.
constexpr double kTallScreenHeight = 568;

}  // namespace

STMainViewController::STMainViewController() {
  setTitle("全部题库");
}

STMainViewController::~STMainViewController() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void STMainViewController::viewDidLoad() {
  view()->setBackgroundColor(platform::Color::whiteColor());
  showChooserOnFirstStart();
}

void STMainViewController::showChooserOnFirstStart() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults->stringForKey(kIsFirstLoadingDefaultsKey) == kChooserShownValue) return;
  defaults->setObject(platform::Value(kChooserShownValue), kIsFirstLoadingDefaultsKey);
  defaults->synchronize();

  fpacc_ = std::make_shared<FirstPageSeletedAttentionClassViewController>();
  auto chooser = fpacc_->view();
  if (mainScreenHeight() < kTallScreenHeight) {
    platform::Rect frame = chooser->frame();
    frame.size.height = isSystem7OrLater() ? mainScreenHeight() : mainScreenHeight() - 20;
    chooser->setFrame(frame);
  }
  if (auto host = AppShellHost::overlayHostView()) host->addSubview(chooser);
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kAttentionClassesCompleteNotification, nullptr,
      [this](const platform::Notification&) { haveSelectedAttentionClassesComplete(); });
}

void STMainViewController::haveSelectedAttentionClassesComplete() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this, kAttentionClassesCompleteNotification, nullptr);
  if (!fpacc_) return;
  auto chooser = fpacc_->view();
  std::weak_ptr<STMainViewController> weakSelf = self<STMainViewController>();
  platform::View::animateWithDuration(
      0.3, [chooser] { chooser->setAlpha(0); },
      [chooser, weakSelf](bool) {
        chooser->removeFromSuperview();
        if (auto self = weakSelf.lock()) self->fpacc_.reset();
      });
}

}  // namespace talvenor
