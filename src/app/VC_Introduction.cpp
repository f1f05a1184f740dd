/*
 * Shows a horizontal pager of full-screen remote images taken from the application delegate's
 * image list, with a page indicator kept in step both ways. When scrolling ends the indicator is
 * updated, and indicator taps scroll the pages. viewDidLoad builds both views, and the scroll
 * delegate callbacks act only when the sender is this pager. Pulling past the last page calls
 * gotoOnlinePage, which builds the tabs inside this controller's view once, guarded by isOnce_,
 * and hands their pager to the root tab controller. viewWillAppear hides the tab bar and selects
 * the first tab.
 */
#include "app/VC_Introduction.h"

#include <cmath>

#include "app/AppDelegate.h"
#include "app/CustomTabBarView.h"
#include "app/PagerViewController.h"
#include "app/TBar_Templet.h"
#include "platform/foundation/format.h"
#include "platform/graphics/color.h"
#include "platform/ui/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/tab_bar_controller.h"
#include "ui/ImageViewRemoteImage.h"

namespace talvenor {

namespace {

constexpr double kPageWidth = 320;

bool isTallScreen() {
  return platform::Screen::mainScreen().bounds().size.height >= 568;
}

}  // namespace

VC_Introduction::VC_Introduction() = default;

VC_Introduction::~VC_Introduction() {
  // Clears the scroll view's raw delegate pointer so its callbacks cannot reach this object once
  // it is destroyed.
  if (scr_instroduction_) scr_instroduction_->setDelegate(nullptr);
}

double VC_Introduction::pageHeightForScreen() {
  // A 568-point screen on 7.0 or later gives 548 + 20 = 568; before 7.0 it stays 548.
  double height = isTallScreen() ? 548 : 460;
  if (platform::Device::currentDevice().systemVersionNumber() >= 7.0) height += 20;
  return height;
}

void VC_Introduction::viewDidLoad() {
  auto delegate = AppDelegate::getInstance();
  auto images = delegate ? delegate->arr_images() : nullptr;
  // Without a delegate or an image list the pager gets no pages.
  mArr_showPages_ = images ? images->mutableCopy() : platform::Array::make();
  const bool modern = platform::Device::currentDevice().systemVersionNumber() >= 7.0;
  if (modern) setAutomaticallyAdjustsScrollViewInsets(false);

  const double pageHeight = pageHeightForScreen();
  const double screenHeight = platform::Screen::mainScreen().bounds().size.height;
  scr_instroduction_ = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, kPageWidth, pageHeight));
  scr_instroduction_->setDelegate(this);
  scr_instroduction_->setShowsHorizontalScrollIndicator(false);
  scr_instroduction_->setShowsVerticalScrollIndicator(false);
  scr_instroduction_->setPagingEnabled(true);
  scr_instroduction_->setBounces(true);
  const std::size_t count = mArr_showPages_->count();
  // Content width is one 320-point page per image; for example, 3 images give 960.
  scr_instroduction_->setContentSize(platform::Size{kPageWidth * static_cast<double>(count), pageHeight});
  for (std::size_t i = 0; i < count; ++i) {
    auto page = std::make_shared<platform::ImageView>(
        platform::Rect(kPageWidth * static_cast<double>(i), 0, kPageWidth, pageHeight));
    setImageWithURL(page, platform::URL::URLWithString(platform::format("%@", mArr_showPages_->objectAtIndex(i))));
    // The last page is made to take touches.
    if (i + 1 == count) page->setUserInteractionEnabled(true);
    scr_instroduction_->addSubview(page);
  }
  view()->addSubview(scr_instroduction_);

  // The indicator sits 60 points above the screen bottom, over the pages.
  pctl_showpages_ = std::make_shared<platform::PageControl>(platform::Rect(0, screenHeight - 60, kPageWidth, 36));
  pctl_showpages_->setNumberOfPages(static_cast<long>(count));
  if (platform::Device::currentDevice().systemVersionNumber() >= 6.0) {
    pctl_showpages_->setCurrentPageIndicatorTintColor(platform::Color::fromRGB255(218, 83, 17));
  }
  pctl_showpages_->addTarget(
      this, [this](platform::Control& sender) { scrollToCurrntPage(static_cast<platform::PageControl&>(sender)); },
      platform::kControlEventValueChanged);
  view()->addSubview(pctl_showpages_);
}

void VC_Introduction::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  hideTabBar(true);
  if (auto tabs = tabBarController()) tabs->setSelectedIndex(0);
}

void VC_Introduction::hideTabBar(bool hide) {
  auto tabs = tabBarController();
  if (!tabs) return;
  const double height = platform::Screen::mainScreen().bounds().size.height;
  auto tabBar = tabs->tabBar();
  // Duration 0 applies the frames at once. Hiding puts the tab bar's top at the screen bottom and
  // stretches the other subviews to full height; showing sets them to height minus kTabBarHeight.
  platform::View::animateWithDuration(0, [&] {
    for (const auto& view : tabs->view()->subviews()) {
      platform::Rect frame = view->frame();
      if (view == tabBar) {
        frame.origin.y = hide ? height : height - platform::kTabBarHeight;
      } else {
        frame.size.height = hide ? height : height - platform::kTabBarHeight;
      }
      view->setFrame(frame);
    }
  });
}

void VC_Introduction::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  if (&scrollView != scr_instroduction_.get()) return;
  const double width = scrollView.frame().size.width;
  // Offset divided by page width, truncated: an offset of 640 on 320-wide pages gives page 2.
  pctl_showpages_->setCurrentPage(static_cast<long>(std::fabs(scrollView.contentOffset().x) / width));
}

void VC_Introduction::scrollToCurrntPage(platform::PageControl& sender) {
  const double height = isTallScreen() ? 548 : 460;
  scr_instroduction_->scrollRectToVisible(
      platform::Rect(kPageWidth * static_cast<double>(sender.currentPage()), 0, kPageWidth, height), true);
}

void VC_Introduction::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (&scrollView != scr_instroduction_.get()) return;
  const bool onLastPage = pctl_showpages_->currentPage() == pctl_showpages_->numberOfPages() - 1;
  const double pastEnd = scrollView.contentSize().width - scrollView.frame().size.width;
  // With 3 pages the content is 960 wide and the frame 320, so any offset beyond 640 on the last
  // page, reached by bouncing, opens the tabs. This fires on every such scroll event, so
  // gotoOnlinePage guards itself.
  if (onLastPage && scrollView.contentOffset().x > pastEnd) gotoOnlinePage();
}

void VC_Introduction::gotoOnlinePage() {
  // isOnce_ is set only at the end, after building, so repeated scroll events past the end build
  // the tabs once.
  if (isOnce_) return;
  const platform::Rect frame(0, 0, view()->bounds().size.width, view()->bounds().size.height);
  auto delegate = AppDelegate::getInstance();
  // This view hosts what the tabs lay over the application, from the
  // moment they load.
  if (delegate) delegate->setAllControllController(self<VC_Introduction>());
  // The tabs are built into this controller's view at its full bounds.
  TBar_Templet::Tabs tabs = TBar_Templet::buildTabs(*view(), &frame);
  myPageViewController_ = tabs.pager;
  if (delegate) {
    if (auto root = delegate->getTbarController()) root->setMyPageViewController(tabs.pager);
  }
  isOnce_ = true;
}

}  // namespace talvenor
