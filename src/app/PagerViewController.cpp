/*
 * Shows the child controllers as side-by-side pages in a paging scroll view and forwards
 * appearance calls to them. Pages change through changePageUseIndex and
 * changePageUseIndexNoRefreshTheView, which jump without animation, or through the page control,
 * which animates. Drags also change pages while scrolling is enabled, with a fade-and-shrink
 * effect. page_ is the last settled page and currentIndex_ the page a switch or deceleration
 * settled on. pageControlUsed_ makes scroll callbacks ignore programmatic moves until the next
 * drag. isTabBarSelected_ keeps the drag effect off during switchTo. During drags,
 * scrollViewDidScroll keeps the custom tab bar's highlight in step.
 */
#include "app/PagerViewController.h"

#include <cmath>

#include "app/AppDelegate.h"
#include "app/CustomTabBarView.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/image_view.h"

namespace talvenor {

namespace {
// The drag effect and deceleration maths use this fixed width, while page layout uses the scroll
// view's frame width.
constexpr double kPageWidth = 320;
}  // namespace

PagerViewController::PagerViewController() = default;

// Clears the delegate so the scroll view keeps no pointer to this destroyed controller.
PagerViewController::~PagerViewController() {
  if (scrollView_) scrollView_->setDelegate(nullptr);
}

// Returns null for any index outside the children, so callers can pass unchecked page numbers.
std::shared_ptr<platform::ViewController> PagerViewController::child(long index) const {
  const auto& children = childViewControllers();
  if (index < 0 || index >= static_cast<long>(children.size())) return nullptr;
  return children[static_cast<std::size_t>(index)];
}

// For a navigation controller child, the top screen is the one that gets appearance calls;
// otherwise it is the child itself.
std::shared_ptr<platform::ViewController> PagerViewController::pageScreen(long index) const {
  auto controller = child(index);
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(controller);
  auto top = stack ? stack->topViewController() : nullptr;
  return top ? top : controller;
}

// isViewLoaded is checked first so that calling view() here never forces a page to load.
bool PagerViewController::childShows(long index) const {
  auto controller = child(index);
  return controller && controller->isViewLoaded() && controller->view()->superview() != nullptr;
}

void PagerViewController::viewDidLoad() {
  isTabBarSelected_ = false;
  myScrollDirection_ = 0;
  onlyOnceJustifyDirction_ = true;
  const double height = view()->bounds().size.height;
  auto background = std::make_shared<platform::ImageView>(platform::Image::imageNamed("all_back_ground.png"));
  background->setFrame(platform::Rect(0, 0, kPageWidth, height - 20));
  view()->addSubview(background);
  scrollView_ = std::make_shared<platform::ScrollView>(platform::Rect(0, 0, kPageWidth, height + 200));
  scrollView_->setPagingEnabled(true);
  scrollView_->setBounces(false);
  scrollView_->setBackgroundColor(platform::Color::clearColor());
  // Scroll callbacks come to this controller from here on; the destructor clears this.
  scrollView_->setDelegate(this);
  view()->addSubview(scrollView_);
  if (pageControl_) {
    pageControl_->addTarget(
        this, [this](platform::Control& sender) { changePage(static_cast<platform::PageControl&>(sender)); },
        platform::kControlEventValueChanged);
  }
  // The user cannot drag between pages while this stays false. The drag handlers below act only if
  // scrolling is enabled again.
  scrollView_->setScrollEnabled(false);
}

void PagerViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  const long children = static_cast<long>(childViewControllers().size());
  // Places every child's view up front; loadScrollViewWithPage skips views already in place, so
  // repeated appearances add nothing twice.
  for (long i = 0; i < children; ++i) loadScrollViewWithPage(i);
  if (pageControl_) pageControl_->setCurrentPage(0);
  // Each appearance restarts page_ and the page control at the first page.
  page_ = 0;
  if (pageControl_) pageControl_->setNumberOfPages(children);
  if (childShows(indicatorPage())) child(indicatorPage())->viewWillAppear(animated);
  const platform::Size size = scrollView_->frame().size;
  // Content width is one frame width per child, e.g. 3 x 320 = 960.
  scrollView_->setContentSize(platform::Size{size.width * static_cast<double>(children), size.height});
}

void PagerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (childShows(indicatorPage())) child(indicatorPage())->viewDidAppear(animated);
}

void PagerViewController::viewWillDisappear(bool animated) {
  // Children hear about disappearing before this controller, the reverse of the appear order.
  if (childShows(indicatorPage())) child(indicatorPage())->viewWillDisappear(animated);
  ViewController::viewWillDisappear(animated);
}

void PagerViewController::viewDidDisappear(bool animated) {
  if (childShows(indicatorPage())) child(indicatorPage())->viewDidDisappear(animated);
  ViewController::viewDidDisappear(animated);
}

void PagerViewController::loadScrollViewWithPage(long page) {
  auto controller = child(page);
  if (!controller || !scrollView_) return;
  auto childView = controller->view();
  if (childView->superview()) return;
  const platform::Size size = scrollView_->frame().size;
  // Page i goes at x = i * width, e.g. page 2 at 640 for a 320-wide frame.
  childView->setFrame(platform::Rect(size.width * static_cast<double>(page), 0, size.width, size.height));
  scrollView_->addSubview(childView);
}

// isTabBarSelected_ is true only while the offset changes, so the scrollViewDidScroll this causes
// updates the tab highlight but skips dragEffect. pageControlUsed_ is set afterwards, so later
// scroll callbacks are ignored until a drag begins.
void PagerViewController::switchTo(long index, bool tellChildren) {
  isTabBarSelected_ = true;
  currentIndex_ = index;
  if (tellChildren) {
    if (auto leaving = pageScreen(static_cast<long>(page_))) leaving->viewWillDisappear(true);
    if (auto coming = pageScreen(index)) coming->viewWillAppear(true);
  }
  // Forces the view to load so scrollView_ exists before it is used.
  if (!isViewLoaded()) view();
  scrollView_->setContentOffset(platform::Point{scrollView_->frame().size.width * static_cast<double>(index), 0},
                                false);
  isTabBarSelected_ = false;
  pageControlUsed_ = true;
}

void PagerViewController::changePageUseIndex(long index) {
  switchTo(index, true);
}

void PagerViewController::changePageUseIndexNoRefreshTheView(long index) {
  switchTo(index, false);
}

void PagerViewController::changePage(platform::PageControl& sender) {
  if (auto leaving = pageScreen(static_cast<long>(page_))) leaving->viewWillDisappear(true);
  if (auto coming = pageScreen(sender.currentPage())) coming->viewWillAppear(true);
  // An animated move; scrollViewDidEndScrollingAnimation then sends the did-calls and updates
  // page_.
  scrollView_->setContentOffset(
      platform::Point{scrollView_->frame().size.width * static_cast<double>(sender.currentPage()), 0}, true);
  pageControlUsed_ = true;
}

// The did-disappear goes to the old page_ and the did-appear to the page now shown, before page_
// is updated.
void PagerViewController::scrollViewDidEndScrollingAnimation(platform::ScrollView&) {
  if (auto left = child(static_cast<long>(page_))) left->viewDidDisappear(true);
  if (auto shown = child(indicatorPage())) shown->viewDidAppear(true);
  page_ = static_cast<unsigned>(indicatorPage());
}

void PagerViewController::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
  platform::NotificationCenter::defaultCenter()->postNotificationName("hideTheSearchViewKeyBoard");
  pageControlUsed_ = false;
  // Records where the drag began and re-arms the one-time direction check in dragEffect.
  beginDragContentOffX_ = scrollView.contentOffset().x;
  beforeScrollContentSetX_ = static_cast<int>(beginDragContentOffX_);
  onlyOnceJustifyDirction_ = true;
}

void PagerViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (pageControlUsed_ || rotating_) return;
  const double width = scrollView.frame().size.width;
  const double offset = scrollView.contentOffset().x;
  // n is the offset rounded to the nearest page. With width 320, offset 470 gives floor(0.97) + 1
  // = 1 and offset 490 gives floor(1.03) + 1 = 2.
  const long n = static_cast<long>(std::floor((offset - width / 2) / width)) + 1;
  if (!isTabBarSelected_) dragEffect(scrollView, n);
  if (n != indicatorPage()) {
    // A negative n, from an offset below half a page, is clamped to 0 for page_.
    page_ = static_cast<unsigned>(std::max(0L, n));
    long highlighted = n;
    // Highlights one item lower while the offset is under half the view width plus 40. With a 320
    // view at offset 170, n is 1 but item 0 is highlighted. The tab bar ignores a resulting -1.
    if (static_cast<long>(offset) < view()->bounds().size.width / 2 + 40) highlighted -= 1;
    if (auto delegate = AppDelegate::getInstance()) {
      if (auto bar = delegate->customTabBar()) bar->seleteTabIndex(highlighted);
    }
  }
}

// The pages near a user's drag fade and shrink toward the page being left.
void PagerViewController::dragEffect(platform::ScrollView& scrollView, long page) {
  // Acts only while the finger is down, not during deceleration.
  if (!scrollView.isDragging()) return;
  const double offset = scrollView.contentOffset().x;
  auto pageView = [this](long index) -> std::shared_ptr<platform::View> {
    // Only pages 0 to 2 are ever faded or scaled.
    if (index < 0 || index > 2) return nullptr;
    auto controller = child(index);
    return controller ? controller->view() : nullptr;
  };
  if (onlyOnceJustifyDirction_) {
    onlyOnceJustifyDirction_ = false;
    // Direction 0 means the offset grows toward the next page, and 1 means moving back; it is
    // fixed for the rest of the drag.
    myScrollDirection_ = offset > beginDragContentOffX_ ? 0 : 1;
    auto neighbour = pageView(myScrollDirection_ == 0 ? page + 1 : page - 1);
    if (neighbour) {
      // An untouched neighbour starts half transparent and at 0.8 scale, so the effect below grows
      // it from there.
      if (neighbour->alpha() == 1) {
        neighbour->setAlpha(0.5);
        if (auto current = pageView(page)) current->setAlpha(1);
      }
      if (neighbour->transform() == platform::AffineTransform::identity()) {
        neighbour->setTransform(platform::AffineTransform::makeScale(0.8, 0.8));
      }
    }
  }
  // f is the drag progress, from 0 to 1. At 160 points moved, f = 0.5: the leaving page reaches
  // alpha 0.75 and scale 0.9, and the approaching page grows to the same values.
  const double f = std::min(1.0, std::fabs(offset - beginDragContentOffX_) / kPageWidth);
  const long leaving = static_cast<long>(std::lround(beginDragContentOffX_ / kPageWidth));
  const long approaching = myScrollDirection_ == 0 ? leaving + 1 : leaving - 1;
  // The page left behind fades only when it is the one the last switch or deceleration settled on.
  if (leaving == currentIndex_) {
    if (auto view = pageView(leaving)) {
      view->setAlpha(1 - f / 2);
      view->setTransform(platform::AffineTransform::makeScale(1 - 0.2 * f, 1 - 0.2 * f));
    }
  }
  if (auto view = pageView(approaching)) {
    view->setAlpha(0.5 + f / 2);
    view->setTransform(platform::AffineTransform::makeScale(0.8 + 0.2 * f, 0.8 + 0.2 * f));
  }
}

void PagerViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  pageControlUsed_ = false;
  // Page 1 gets an extra viewWillAppear each time deceleration ends on it.
  if (page_ == 1) {
    if (auto second = child(1)) second->viewWillAppear(false);
  }
  const double offset = scrollView.contentOffset().x;
  // Truncates to a whole page, e.g. offset 640 gives 2.
  currentIndex_ = static_cast<long>(offset / kPageWidth);
  for (const auto& controller : childViewControllers()) {
    if (!controller->isViewLoaded()) continue;
    // Clears every loaded page's drag effect once movement stops.
    controller->view()->setTransform(platform::AffineTransform::identity());
    controller->view()->setAlpha(1);
  }
  if (offset == 0) {
    if (auto shown = child(indicatorPage())) shown->viewDidAppear(true);
  }
}

void PagerViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                           double duration) {
  if (auto shown = child(indicatorPage())) shown->willRotateToInterfaceOrientation(orientation, duration);
  // While rotating, scrollViewDidScroll ignores the offset changes the relayout causes.
  rotating_ = true;
}

void PagerViewController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                    double duration) {
  if (auto shown = child(indicatorPage())) shown->willAnimateRotationToInterfaceOrientation(orientation, duration);
  const platform::Size size = scrollView_->frame().size;
  const long children = static_cast<long>(childViewControllers().size());
  // Relays out the content and pages at the new frame size, then returns to page_ without
  // animation.
  scrollView_->setContentSize(platform::Size{size.width * static_cast<double>(children), size.height});
  for (long i = 0; i < children; ++i) {
    child(i)->view()->setFrame(platform::Rect(size.width * static_cast<double>(i), 0, size.width, size.height));
  }
  scrollView_->setContentOffset(platform::Point{size.width * static_cast<double>(page_), 0}, false);
}

void PagerViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
  rotating_ = false;
  if (auto shown = child(indicatorPage())) shown->didRotateFromInterfaceOrientation(fromOrientation);
}

}  // namespace talvenor
