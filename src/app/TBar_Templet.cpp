#include "app/TBar_Templet.h"

#include "account/VC_More.h"
#include "app/AppDelegate.h"
#include "app/CustomTabBarView.h"
#include "app/PagerViewController.h"
#include "app/VC_Introduction.h"
#include "catalogue/STMainViewController.h"
#include "catalogue/VC_DownLoad.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"

namespace talvenor {

namespace {

std::shared_ptr<platform::NavigationController> stackWithHiddenBar(std::shared_ptr<platform::ViewController> root) {
  auto stack = platform::NavigationController::create(root);
  stack->setNavigationBarHidden(true);
  return stack;
}

}  // namespace

TBar_Templet::TBar_Templet() = default;

TBar_Templet::~TBar_Templet() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

TBar_Templet::Tabs TBar_Templet::buildTabs(platform::View& host, const platform::Rect* pagerFrame) {
  auto home = std::make_shared<STMainViewController>();
  auto pager = std::make_shared<PagerViewController>();
  auto delegate = AppDelegate::getInstance();
  if (delegate) delegate->setMainViewController(home);
  pager->addChildViewController(stackWithHiddenBar(home));
  pager->addChildViewController(stackWithHiddenBar(std::make_shared<VC_DownLoad>("VC_DownLoad")));
  pager->addChildViewController(stackWithHiddenBar(std::make_shared<VC_More>("MySTViewController5.21")));
  if (pagerFrame) pager->view()->setFrame(*pagerFrame);
  host.addSubview(pager->view());

  const double hostHeight = host.bounds().size.height;
  auto bar = CustomTabBarView::create(platform::Rect(0, hostHeight - kCustomTabBarHeight, 320, kCustomTabBarHeight));
  bar->setTag(kTabBarTag);
  if (delegate) delegate->setMyCustomTabBar(bar);
  host.addSubview(bar);
  // The pager is no child of the host, so it places its pages here, when
  // its view first shows, rather than waiting for a callback that no
  // container would send it. The bar is in place first, so what a page
  // lays over the whole host (the first start's category chooser) lies
  // above it.
  pager->beginAppearanceTransition(true, false);
  pager->endAppearanceTransition();
  return Tabs{pager, bar};
}

void TBar_Templet::viewDidLoad() {
  TabBarController::viewDidLoad();
  auto delegate = AppDelegate::getInstance();
  auto defaults = platform::UserDefaults::standardUserDefaults();
  auto images = delegate ? delegate->arr_images() : nullptr;
  const bool tabsMode =
      defaults->stringForKey(kIsFirstDefaultsKey) == kIntroductionShownValue || !images || images->count() == 0;
  if (tabsMode) {
    // The root's view hosts what the tabs lay over the application, from
    // the moment they load.
    if (delegate) delegate->setAllControllController(self<TBar_Templet>());
    Tabs tabs = buildTabs(*view(), nullptr);
    myPageViewController_ = tabs.pager;
    return;
  }
  // The introduction shows once: it counts as shown as soon as it is chosen.
  defaults->setObject(platform::Value(kIntroductionShownValue), kIsFirstDefaultsKey);
  auto introduction = std::make_shared<VC_Introduction>();
  addChildViewController(introduction);
  view()->addSubview(introduction->view());
  introduction->didMoveToParentViewController(this);
}

void TBar_Templet::haveSelectedAttentionClassesComplete() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this, "haveSelectedAttentionClassesComplete", nullptr);
  if (!fpacc_) return;
  auto overlay = fpaccNav_ ? fpaccNav_->view() : nullptr;
  std::weak_ptr<TBar_Templet> weakSelf = self<TBar_Templet>();
  platform::View::animateWithDuration(
      0.3,
      [overlay] {
        if (overlay) overlay->setAlpha(0);
      },
      [overlay, weakSelf](bool) {
        if (overlay) overlay->removeFromSuperview();
        if (auto self = weakSelf.lock()) {
          self->fpacc_.reset();
          self->fpaccNav_.reset();
        }
      });
}

}  // namespace talvenor
