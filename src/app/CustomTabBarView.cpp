/*
 * Builds the tab bar: a background image, then one label and one clear button per title, plus a
 * single highlight view that moves to the chosen item. The highlight holds an icon and a
 * red-titled label. Taps reach tempBtnPressed through a weak pointer. It moves the highlight, asks
 * the root pager to change page and removes any cover from that page. seleteTabIndex and
 * changeTheFirstSelectedBtnToMyeBookColumn move the highlight from outside the bar. Two
 * notifications add or remove a red dot on the third button. Build through create, since build
 * fills itemarray_, which every later method indexes.
 */
#include "app/CustomTabBarView.h"

#include "app/AppDelegate.h"
#include "app/PagerViewController.h"
#include "app/TBar_Templet.h"
#include "shell/Unity.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

namespace {

// Tag of a cover view placed on a pager page; uncoverPage finds it by this tag and removes it.
constexpr int kPagedViewCoverTag = 2233;

// Walks delegate, then tab bar controller, then its pager, and returns null as soon as any link is
// missing, so every caller must check the result.
std::shared_ptr<PagerViewController> rootPager() {
  auto delegate = AppDelegate::getInstance();
  auto root = delegate ? delegate->getTbarController() : nullptr;
  return root ? root->myPageViewController() : nullptr;
}

}  // namespace

// build runs only once the object is owned by make_shared's pointer, because it takes a weak
// pointer to itself for the button and notification closures.
std::shared_ptr<CustomTabBarView> CustomTabBarView::create(platform::Rect frame) {
  auto bar = std::make_shared<CustomTabBarView>(frame);
  bar->build();
  return bar;
}

CustomTabBarView::CustomTabBarView(platform::Rect frame) : View(frame) {}

// Unregisters the two observers that build adds under this pointer.
CustomTabBarView::~CustomTabBarView() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

// Falls back to 170 x 84 when the image is missing. Callers draw items at half this size, e.g. 85
// points wide.
platform::Size CustomTabBarView::itemPictureSize() const {
  auto picture = platform::Image::imageNamed("tabbar_Item_h.png");
  return picture ? picture->size() : platform::Size{170, 84};
}

void CustomTabBarView::build() {
  setBackgroundColor(platform::Color::clearColor());
  auto background = std::make_shared<platform::ImageView>(platform::Image::imageNamed("tabbar_background.png"));
  // The background is a fixed 320 points wide and kCustomTabBarHeight tall, whatever frame the bar
  // was given.
  background->setFrame(platform::Rect(0, 0, 320, kCustomTabBarHeight));
  addSubview(background);

  const platform::Size item = itemPictureSize();
  const double width = item.width / 2;
  // Label x is 15 + i * (width + 15). With the 85-point fallback width the three labels sit at 15,
  // 115 and 215, and the buttons below use the same columns.
  for (std::size_t i = 0; i < titleArr_.size(); ++i) {
    auto label =
        std::make_shared<platform::Label>(platform::Rect(15 + static_cast<double>(i) * (width + 15), 7, width, 30));
    label->setText(std::string(titleArr_[i]));
    label->setFont(platform::Font(Unity::getFontName(), Unity::getFontSize()));
    label->setTextAlignment(platform::TextAlignment::Center);
    addSubview(label);
  }
  // A weak pointer keeps the closures from holding the bar alive; each closure does nothing once
  // the bar is gone.
  std::weak_ptr<CustomTabBarView> weakSelf = self<CustomTabBarView>();
  for (std::size_t i = 0; i < titleArr_.size(); ++i) {
    auto button = std::make_shared<platform::Button>(
        platform::ButtonType::Custom,
        platform::Rect(15 + static_cast<double>(i) * (width + 15), -6, width, item.height));
    // Tags run 1001, 1002, 1003. Handlers recover the index by subtracting kFirstTabItemTag.
    const int tag = kFirstTabItemTag + static_cast<int>(i);
    button->setTag(tag);
    button->setBackgroundColor(platform::Color::clearColor());
    button->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
    button->addTarget(
        this,
        [weakSelf, tag](platform::Control&) {
          if (auto self = weakSelf.lock()) self->tempBtnPressed(tag);
        },
        platform::kControlEventTouchUpInside);
    addSubview(button);
    itemarray_.push_back(button);
    // The highlight is made right after the first button, because addHightLightImageView reads
    // itemarray_.front(). The later buttons are added above it.
    if (i == 0) addHightLightImageView();
  }

  auto center = platform::NotificationCenter::defaultCenter();
  // The observed names must match the posters' spelling exactly, including "removeRedPintHint".
  center->addObserver(this, "addRedPointHint", nullptr, [weakSelf](const platform::Notification&) {
    if (auto self = weakSelf.lock()) self->addRedPointHint();
  });
  center->addObserver(this, "removeRedPintHint", nullptr, [weakSelf](const platform::Notification&) {
    if (auto self = weakSelf.lock()) self->removeRedPintHint();
  });
}

void CustomTabBarView::addHightLightImageView() {
  const platform::Size item = itemPictureSize();
  const platform::Rect first = itemarray_.front()->frame();
  hightLightImageView_ = std::make_shared<platform::ImageView>(platform::Image::imageNamed("tabbar_Item_h.png"));
  // The highlight starts at the first button's origin, at half the picture size.
  hightLightImageView_->setFrame(platform::Rect(first.origin.x, first.origin.y, item.width / 2, item.height / 2));
  auto icon = std::make_shared<platform::ImageView>();
  icon->setTag(kHighlightIconTag);
  hightLightImageView_->addSubview(icon);
  auto label = std::make_shared<platform::Label>(platform::Rect(0, 25, first.size.width, 20));
  label->setTag(kHighlightLabelTag);
  label->setFont(platform::Font(Unity::getFontName(), Unity::getFontSize()));
  label->setTextColor(Unity::getRedColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  hightLightImageView_->addSubview(label);
  addSubview(hightLightImageView_);
  changeHightLightImageView("myBook.png", "全部e书", hightLightImageView_->frame());
}

// The icon and label are found by tag inside the highlight. The icon is centred using the
// highlight's current width, before the new frame is applied at the end. For example, a width of
// 85 and a 40-point image give x = 42.5 - 10 = 32.5, with the icon drawn 20 wide.
void CustomTabBarView::changeHightLightImageView(const std::string& iconName, const std::string& title,
                                                 platform::Rect frame) {
  if (auto label = std::dynamic_pointer_cast<platform::Label>(hightLightImageView_->viewWithTag(kHighlightLabelTag))) {
    label->setText(title);
  }
  if (auto icon =
          std::dynamic_pointer_cast<platform::ImageView>(hightLightImageView_->viewWithTag(kHighlightIconTag))) {
    auto image = platform::Image::imageNamed(iconName);
    icon->setImage(image);
    // A missing image gives a zero size, so the icon collapses to nothing rather than failing.
    const platform::Size size = image ? image->size() : platform::Size{};
    icon->setFrame(platform::Rect(hightLightImageView_->frame().size.width / 2 - size.width / 4, 7, size.width / 2,
                                  size.height / 2));
  }
  hightLightImageView_->setFrame(frame);
}

void CustomTabBarView::moveHighlightToItem(int tag) {
  const long index = tag - kFirstTabItemTag;
  // Out-of-range tags are ignored, so an index of -1 or 3 from the pager leaves the highlight
  // where it is.
  if (index < 0 || index >= static_cast<long>(itemarray_.size())) return;
  const platform::Size item = itemPictureSize();
  const platform::Rect frame = itemarray_[static_cast<std::size_t>(index)]->frame();
  changeHightLightImageView(smallImageArr_[static_cast<std::size_t>(index)], titleArr_[static_cast<std::size_t>(index)],
                            platform::Rect(frame.origin.x, frame.origin.y, item.width / 2, item.height / 2));
}

// The order is: highlight, then pager page, then the cache-size notification for the third tab
// (tag 1003), then removing the cover.
void CustomTabBarView::tempBtnPressed(int tag) {
  const long index = tag - kFirstTabItemTag;
  moveHighlightToItem(tag);
  auto pager = rootPager();
  // Without a pager only the highlight moves; uncoverPage then returns early as well.
  if (pager) pager->changePageUseIndex(index);
  if (tag == kFirstTabItemTag + 2) {
    platform::NotificationCenter::defaultCenter()->postNotificationName("calculateTheCacheSize");
  }
  uncoverPage(index);
}

void CustomTabBarView::uncoverPage(long index) {
  auto pager = rootPager();
  // Returns when the index has no child controller in the pager.
  if (!pager || index < 0 || index >= static_cast<long>(pager->childViewControllers().size())) return;
  auto pageView = pager->childViewControllers()[static_cast<std::size_t>(index)]->view();
  // The identity transform undoes any scaling left on the page by the pager's drag effect.
  pageView->setTransform(platform::AffineTransform::identity());
  if (auto cover = pageView->viewWithTag(kPagedViewCoverTag)) cover->removeFromSuperview();
}

void CustomTabBarView::seleteTabIndex(long index) {
  moveHighlightToItem(kFirstTabItemTag + static_cast<int>(index));
}

// Highlights the second item and shows pager page 1 without sending appearance calls to the pages.
void CustomTabBarView::changeTheFirstSelectedBtnToMyeBookColumn() {
  moveHighlightToItem(kFirstTabItemTag + 1);
  if (auto pager = rootPager()) pager->changePageUseIndexNoRefreshTheView(1);
}

void CustomTabBarView::addRedPointHint() {
  // at(2) throws if fewer than three buttons were built; the dot always goes on the third tab.
  auto item = itemarray_.at(2);
  // A second add is ignored while a dot is already present.
  if (item->viewWithTag(kRedDotTag)) return;
  const platform::Size size = item->frame().size;
  // The dot is 6 x 6, with corner radius 3 making it round. On an 85 x 84 button it sits at x =
  // 70, y = 12.
  auto dot = platform::View::create(platform::Rect(size.width - 15, size.height / 2 - 30, 6, 6));
  dot->setBackgroundColor(platform::Color::redColor());
  dot->layer().setCornerRadius(3);
  dot->setTag(kRedDotTag);
  item->addSubview(dot);
}

void CustomTabBarView::removeRedPintHint() {
  if (auto dot = itemarray_.at(2)->viewWithTag(kRedDotTag)) dot->removeFromSuperview();
}

}  // namespace talvenor
