/*
 * Shows one lower level of the category chooser as an overlay screen. drillInto requests a
 * category's children and, if there are any, builds a new screen over the calling screen's view.
 * Rows flagged with is_cun equal to 1 drill further in the same way; other rows are followed
 * through the shared chooser helpers. viewDidLoad builds the bar, header and table, then wires
 * notifications, the completion view and the followed list in a fixed order.
 */
#include "catalogue/SubClassViewController.h"

#include "shell/BundlePicture.h"
#include "shell/ReplyValue.h"
#include "shell/Unity.h"
#include "catalogue/CategoryCellText.h"
#include "catalogue/CategoryRequests.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FollowedCategories.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace talvenor {

using platform::Rect;
using platform::Value;
using platform::View;

namespace {

constexpr int kLoadingTag = 1;
constexpr double kTitleViewHeight = 30;

// Any value of "is_cun" other than the integer 1 makes the row a leaf that is followed rather than
// opened.
bool hasChildren(const Value& category) { return replyInteger(replyField(category, "is_cun")) == 1; }

}  // namespace

// The array starts empty so the table shows zero rows until evaluateDataArr fills it.
SubClassViewController::SubClassViewController() : dataArr_(platform::Array::make()) {}

SubClassViewController::~SubClassViewController() {
  // The table may outlive the screen (its view leaves with the chooser's).
  if (myTableView_) {
    myTableView_->setDataSource(nullptr);
    myTableView_->setDelegate(nullptr);
  }
}

void SubClassViewController::drillInto(const std::shared_ptr<FollowedChoiceScreen>& from, const Value& category) {
  // A null calling screen means nothing is requested and no overlay is shown.
  if (!from) return;
  auto host = from->view();
  // The loading overlay is put on the calling screen's own view, and both callbacks remove it from
  // that same view.
  Unity::addLoadingView(nullptr, kLoadingTag, "正在加载，请稍后...", host);
  // The title is read before the request, so the callbacks do not need the category value.
  const std::string name = categoryText(replyField(category, "typeName"));
  requestSubCategories(
      categoryText(replyField(category, "typeID")),
      [from, host, name](const Value& reply) {
        (void)from;  // held until the reply comes
        auto records = categoryRecords(reply);
        // An empty reply means no new screen; the user sees an alert instead.
        if (records->empty()) {
          Unity::showAlert("数据出错，请稍后再试！");
        } else {
          auto subLevel = std::make_shared<SubClassViewController>();
          subLevel->setTitleName(name);
          subLevel->evaluateDataArr(records);
          subLevel->showAsOverlay(host);
        }
        Unity::removeLoadingView(nullptr, kLoadingTag, host);
      },
      [from, host] {
        (void)from;
        Unity::showAlert("网络连接错误，请稍后再试。");
        Unity::removeLoadingView(nullptr, kLoadingTag, host);
      });
}

void SubClassViewController::evaluateDataArr(const platform::ArrayRef& records) {
  // The screen keeps its own mutable copy of the records. A null array becomes an empty list.
  dataArr_ = records ? records->mutableCopy() : platform::Array::make();
}

void SubClassViewController::buildViews() {
  const double width = keyWindowWidth();
  auto bar = makeChoiceTopBar(titleName_, kSubLevelTitleLabelTag);
  bar->setTag(kChoiceTopBarTag);
  // The back and home buttons are each 60 wide, one at each end of the bar, and as tall as the
  // bar.
  auto back = makeChoiceButton("返回", Rect(0, 0, 60, bar->frame().size.height));
  back->addTarget(
      this, screenAction([this](platform::Control&) { backBtnClicked(); }), platform::kControlEventTouchUpInside);
  bar->addSubview(back);
  auto home = makeChoiceButton("首页", Rect(width - 60, 0, 60, bar->frame().size.height));
  home->addTarget(
      this, screenAction([this](platform::Control&) { homeBtnClicked(); }), platform::kControlEventTouchUpInside);
  bar->addSubview(home);
  view()->addSubview(bar);

  // The header and the title view are both 30 high; the prompt sits 10 in from each side.
  headerView_ = View::create(Rect(0, 0, width, kTitleViewHeight));
  titleView_ = View::create(Rect(0, 0, width, kTitleViewHeight));
  auto prompt = platform::Label::create(Rect(10, 0, width - 20, kTitleViewHeight));
  prompt->setFont(platform::Font::fontWithName("Arial", 13));
  prompt->setBackgroundColor(platform::Color::clearColor());
  prompt->setText("请选择您要关注的分类：");
  titleView_->addSubview(prompt);
  headerView_->addSubview(titleView_);
  view()->addSubview(headerView_);

  myTableView_ = makeChoiceTable(*bar);
}

void SubClassViewController::viewDidLoad() {
  view()->setBackgroundColor(Unity::getBackColor());
  buildViews();
  // Delegates are set only after buildViews has created the table.
  myTableView_->setDelegate(this);
  myTableView_->setDataSource(this);
  view()->addSubview(myTableView_);
  // The title view's frame is recorded before the header goes into the table.
  headerViewFrame_ = titleView_->frame();
  myTableView_->setTableHeaderView(headerView_);
  headerView_->setBackgroundColor(Unity::getBackColor());
  addRightSwipe([this] { backBtnClicked(); });
  observeRefreshNotification();
  // Going home ends this screen. homeBtnClicked posts the same notification, so every screen
  // observing it ends too.
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kGoToHomeNotification, nullptr, [this](const platform::Notification&) { fadeOutAndEnd(); });
  addCompleteView();
  mainscrollViewFrame_ = myTableView_->frame();
  reloadFollowedList();
  refreshContentTohaveSelectedClassesView(haveDelectedArr_);
  endOnChoiceComplete();
  myTableView_->reloadData();
  // The bar's title label is found by tag and given the title again once the data is in place.
  if (auto label = std::dynamic_pointer_cast<platform::Label>(view()->viewWithTag(kSubLevelTitleLabelTag))) {
    label->setText(titleName_);
  }
}

void SubClassViewController::backBtnClicked() { fadeOutAndEnd(); }

void SubClassViewController::homeBtnClicked() {
  platform::NotificationCenter::defaultCenter()->postNotificationName(kGoToHomeNotification);
}

void SubClassViewController::attachPanel(const std::shared_ptr<View>& panel) {
  headerView_->addSubview(panel);
  // Keeps the prompt above any panel added to the header.
  headerView_->bringSubviewToFront(titleView_.get());
}

void SubClassViewController::placeBelowPanel(double total) {
  placeInTableHeader(*myTableView_, *titleView_, total, 0);
}

long SubClassViewController::tableViewNumberOfRowsInSection(platform::TableView&, long) {
  // All rows are in one list, so the section index is not used.
  return static_cast<long>(dataArr_->count());
}

std::shared_ptr<platform::TableViewCell> SubClassViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  // A fresh cell for every row: rows differ by their arrow.
  auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, std::nullopt);
  const Value& category = dataArr_->objectAtIndex(static_cast<std::size_t>(indexPath.row));
  setCategoryCellText(*cell, category, "typeName");
  cell->textLabel()->setNumberOfLines(10);
  cell->textLabel()->setLineBreakMode(platform::LineBreakMode::WordWrap);
  if (hasChildren(category)) {
    const double width = table.frame().size.width;
    const double height = table.rowHeight();
    // Worked example with a table 320 wide and rows 44 high: the 7×10 arrow sits at x 299, y 17,
    // which centres it vertically.
    auto arrow = std::make_shared<platform::ImageView>(Rect(width - 21, (height - 10) / 2, 7, 10));
    arrow->setImage(bundlePicture("right_arrow.png"));
    cell->contentView()->addSubview(arrow);
  }
  return cell;
}

void SubClassViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                              const platform::IndexPath& indexPath) {
  Value category;
  // A tap that takeTappedRow rejects changes nothing. Otherwise the tapped category is written
  // into category.
  if (!takeTappedRow(table, indexPath, *dataArr_, &category)) return;
  // The duplicate test comes first, also for a row with children.
  if (hasChildren(category)) {
    // This screen becomes the calling screen for the next level.
    drillInto(self<FollowedChoiceScreen>(), category);
    return;
  }
  // A leaf is followed, shown under its "typeName".
  follow(category, "typeName");
}

}  // namespace talvenor
