/*
 * Builds the chooser's header and scroll view, asks for the top-level categories when the view
 * loads, and lays the reply out as a two-column grid of buttons in contentClassView_. The followed
 * panel comes from FollowedChoiceScreen through the hooks at the end: attachPanel puts it in the
 * scroll view, and placeBelowPanel shifts the header and grid down by its height. That shift
 * starts from the frames saved in viewDidLoad, and the reply handler refreshes the panel after the
 * grid is built.
 */
#include "catalogue/FirstPageSeletedAttentionClassViewController.h"

#include <cmath>

#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "catalogue/CategoryRequests.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FirstSearchViewController.h"
#include "catalogue/FollowedCategories.h"
#include "catalogue/SubClassViewController.h"
#include "platform/foundation/format.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"

namespace talvenor {

using platform::Rect;
using platform::View;

namespace {

// Tag of the loading overlay added to and removed from this screen's view.
constexpr int kLoadingTag = 1;

}  // namespace

FirstPageSeletedAttentionClassViewController::FirstPageSeletedAttentionClassViewController()
    : dataArr_(platform::Array::make()) {}

// buildViews made this screen the field's delegate; clearing it stops the field from calling back
// into a screen being destroyed.
FirstPageSeletedAttentionClassViewController::~FirstPageSeletedAttentionClassViewController() {
  if (searchTextField_) searchTextField_->setDelegate(nullptr);
}

void FirstPageSeletedAttentionClassViewController::buildViews() {
  const double width = view()->frame().size.width;
  auto bar = makeChoiceTopBar("选择关注的分类", 0);
  auto close = makeChoiceButton("关闭", Rect(width - 60, 0, 60, bar->frame().size.height));
  close->addTarget(
      this, screenAction([this](platform::Control&) { closeBtnClicked(); }), platform::kControlEventTouchUpInside);
  bar->addSubview(close);
  view()->addSubview(bar);

  // The scroll view fills the view below the top bar.
  const double scrollTop = bar->frame().origin.y + bar->frame().size.height;
  mainScrollView_ =
      std::make_shared<platform::ScrollView>(Rect(0, scrollTop, width, view()->frame().size.height - scrollTop));
  view()->addSubview(mainScrollView_);

  // The header is kCategoryGridTop (66) tall, so a grid placed at that top starts right under it.
  // The field ends at width - 80, which leaves room for the search button from width - 75 to width
  // - 10. The hints sit at y 42, below the field's bottom at 38.
  headerView_ = View::create(Rect(0, 0, width, kCategoryGridTop));
  headerView_->setBackgroundColor(platform::Color::whiteColor());
  searchTextField_ = std::make_shared<platform::TextField>(Rect(10, 8, width - 90, 30));
  searchTextField_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
  searchTextField_->setPlaceholder("输入关键字搜索分类");
  searchTextField_->setDelegate(this);
  headerView_->addSubview(searchTextField_);
  auto search = makeChoiceButton("搜索", Rect(width - 75, 8, 65, 30));
  search->setBackgroundColor(Unity::getGreenColor());
  search->addTarget(
      this, screenAction([this](platform::Control&) { searchBtnClicked(); }), platform::kControlEventTouchUpInside);
  headerView_->addSubview(search);
  auto hint = platform::Label::create(Rect(10, 42, 160, 20));
  hint->setTag(kNothingFollowedHintTag);
  hint->setFont(platform::Font::fontWithName("Arial", 13));
  hint->setText("您还没有关注任何分类，");
  headerView_->addSubview(hint);
  auto prompt = platform::Label::create(Rect(170, 42, width - 180, 20));
  prompt->setTag(kNothingFollowedPictureTag);
  prompt->setFont(platform::Font::fontWithName("Arial", 13));
  prompt->setTextColor(Unity::getRedColor());
  prompt->setText("请从下面选择：");
  headerView_->addSubview(prompt);
  mainScrollView_->addSubview(headerView_);
}

void FirstPageSeletedAttentionClassViewController::viewDidLoad() {
  view()->setBackgroundColor(platform::Color::whiteColor());
  buildViews();
  auto tap = std::make_shared<platform::TapGestureRecognizer>();
  std::weak_ptr<platform::ViewController> weak = self<platform::ViewController>();
  // The header tap only dismisses the keyboard, and does nothing once the screen is gone.
  tap->addTarget(this, [this, weak](platform::GestureRecognizer&) {
    if (weak.lock()) hiddenTheKeyborad();
  });
  headerView_->addGestureRecognizer(tap);

  // The request is sent before contentClassView_ exists, and the grid builder run from the reply
  // uses it, so the reply must come after this method returns.
  oneStepGetData();
  contentClassView_ = View::create(Rect(0, kCategoryGridTop, view()->frame().size.width, 0));
  // These frames are the base positions placeBelowPanel offsets from, so each placement starts
  // afresh instead of adding to the last shift.
  contentClassViewFrame_ = contentClassView_->frame();
  headerViewFrame_ = headerView_->frame();
  mainscrollViewFrame_ = mainScrollView_->frame();
  searchTextField_->setEnabled(false);
  observeRefreshNotification();
  addCompleteView();
  platform::Application::sharedApplication()->setStatusBarStyle(platform::StatusBarStyle::Default);
}

void FirstPageSeletedAttentionClassViewController::viewWillAppear(bool animated) {
  FollowedChoiceScreen::viewWillAppear(animated);
  mainscrollViewFrame_ = mainScrollView_->frame();
}

void FirstPageSeletedAttentionClassViewController::oneStepGetData() {
  Unity::addLoadingView(nullptr, kLoadingTag, "正在加载分类，请稍后...", view());
  // Both outcomes end in topLevelReplyArrived, with nullptr for a failed request; the strong self
  // keeps the screen alive until then.
  auto self = this->self<FirstPageSeletedAttentionClassViewController>();
  requestTopLevelCategories([self](const platform::Value& reply) { self->topLevelReplyArrived(&reply); },
                            [self] { self->topLevelReplyArrived(nullptr); });
}

void FirstPageSeletedAttentionClassViewController::topLevelReplyArrived(const platform::Value* reply) {
  Unity::removeLoadingView(nullptr, kLoadingTag, view());
  // Only a reply whose status is 1 adds categories, and they are appended to dataArr_ rather than
  // replacing it. On any other reply no grid is built, but the followed list is still reloaded.
  if (reply && replyInteger(replyField(*reply, "status")) == 1) {
    dataArr_->addObjectsFromArray(*categoryRecords(*reply));
    addContentToMainScrollView();
  }
  mainscrollViewFrame_ = mainScrollView_->frame();
  reloadFollowedList();
  refreshContentTohaveSelectedClassesView(haveDelectedArr_);
}

void FirstPageSeletedAttentionClassViewController::addContentToMainScrollView() {
  if (dataArr_->empty()) return;
  const double width = view()->frame().size.width;
  // Two columns of width / 2 - 3 start 3 points in: at width 320 each is 157 wide, at x 3 and 160.
  // An odd count gets one spare slot: 5 categories make 3 rows and 6 slots, a grid 90 high.
  const double columnWidth = width / 2 - 3;
  const std::size_t count = dataArr_->count();
  const std::size_t rows = (count + 1) / 2;
  classListYValue_ = 0;
  while (!contentClassView_->subviews().empty()) contentClassView_->subviews().back()->removeFromSuperview();
  for (std::size_t slot = 0; slot < rows * 2; ++slot) {
    const double row = static_cast<double>(slot / 2);
    const double column = static_cast<double>(slot % 2);
    auto button = std::make_shared<platform::Button>(
        platform::ButtonType::Custom,
        Rect(3 + column * columnWidth, kCategoryGridRowHeight * row, columnWidth, kCategoryGridRowHeight));
    button->setBackgroundColor(platform::Color::whiteColor());
    if (slot < count) {
      const platform::Value& category = dataArr_->objectAtIndex(slot);
      auto record = category.asDictionary();
      button->setTitle(platform::format("%@（%@）", categoryText(record->objectForKey("ShowName")),
                                        categoryText(record->objectForKey("TikuNum"))),
                       platform::kControlStateNormal);
      button->titleLabel()->setFont(platform::Font::fontWithName("Arial", 13));
      button->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
      button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
      button->setContentEdgeInsets(platform::EdgeInsets{0, 7, 0, 0});
      // classBtnClicked subtracts kCategoryButtonFirstTag from this tag to find the category's
      // index.
      button->setTag(kCategoryButtonFirstTag + static_cast<int>(slot));
      button->addTarget(
          this, screenAction([this](platform::Control& sender) { classBtnClicked(sender.tag()); }),
          platform::kControlEventTouchUpInside);
    } else {
      // The odd count's last slot: white, and it takes no touches.
      button->setUserInteractionEnabled(false);
    }
    contentClassView_->addSubview(button);
    classListYValue_ = static_cast<float>(kCategoryGridRowHeight * (row + 1));
  }
  contentClassView_->setFrame(Rect(0, kCategoryGridTop, width, classListYValue_));
  contentClassViewFrame_ = contentClassView_->frame();
  // The content size here covers the grid alone; placeBelowPanel later sets it to panel, header
  // and grid together.
  mainScrollView_->setContentSize(platform::Size{width, classListYValue_});
  // The grid view joins the scroll view only here, so with no categories it never does.
  mainScrollView_->addSubview(contentClassView_);
}

void FirstPageSeletedAttentionClassViewController::classBtnClicked(int tag) {
  const long index = tag - kCategoryButtonFirstTag;
  // Ignores a tag that maps outside dataArr_.
  if (index < 0 || static_cast<std::size_t>(index) >= dataArr_->count()) return;
  SubClassViewController::drillInto(self<FollowedChoiceScreen>(), dataArr_->objectAtIndex(index));
}

void FirstPageSeletedAttentionClassViewController::searchBtnClicked() {
  auto search = std::make_shared<FirstSearchViewController>();
  search->showOver(view());
}

void FirstPageSeletedAttentionClassViewController::closeBtnClicked() {
  hiddenTheKeyborad();
  immediatelyGotoMainView();
}

void FirstPageSeletedAttentionClassViewController::hiddenTheKeyborad() {
  if (searchTextField_) searchTextField_->resignFirstResponder();
}

// Return opens the search screen, the same as the search button.
bool FirstPageSeletedAttentionClassViewController::textFieldShouldReturn(platform::TextField&) {
  searchBtnClicked();
  return true;
}

void FirstPageSeletedAttentionClassViewController::attachPanel(const std::shared_ptr<View>& panel) {
  mainScrollView_->addSubview(panel);
}

void FirstPageSeletedAttentionClassViewController::placeBelowPanel(double total) {
  // Offsets the saved frames by the panel's height. With total 100 the header moves from y 0 to
  // 100 and the grid from 66 to 166, and the content height becomes 100 + 66 + the grid's height.
  Rect header = headerViewFrame_;
  header.origin.y += total;
  headerView_->setFrame(header);
  Rect grid = contentClassViewFrame_;
  grid.origin.y += total;
  contentClassView_->setFrame(grid);
  mainScrollView_->setContentSize(
      platform::Size{keyWindowWidth(), total + headerViewFrame_.size.height + contentClassViewFrame_.size.height});
}

void FirstPageSeletedAttentionClassViewController::followedListShown(bool nonEmpty) {
  // Both hints hide while something is followed and show when the list is empty.
  for (int tag : {kNothingFollowedHintTag, kNothingFollowedPictureTag}) {
    if (auto hint = view()->viewWithTag(tag)) hint->setHidden(nonEmpty);
  }
}

}  // namespace talvenor
