/*
 * Implements what the choice screens share. The refresh notification runs reloadFollowedList and
 * then refreshContentTohaveSelectedClassesView. That method creates the panel on first use and
 * lets the subclass attach it, redraws the rows through fillPanel and addPanelRow, and sets the
 * panel's height, animated or not. It then lets the subclass move what lies below through
 * placeBelowPanel and shows or hides the bottom bar. Overlay screens hold themselves in keepAlive_
 * from showAsOverlay until endScreen. Both fadeOutAndEnd and endScreen set ending_, so a later
 * fadeOutAndEnd does nothing.
 */
#include "catalogue/FollowedChoiceScreen.h"

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "catalogue/ChoiceLayout.h"
#include "catalogue/FollowedCategories.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace talvenor {

using platform::Rect;
using platform::View;

namespace {

constexpr double kPanelTitleHeight = 20;
constexpr double kRowMeasureWidth = 250;  // the row's width less the minus button's
constexpr double kRowExtraHeight = 15;

}  // namespace

FollowedChoiceScreen::FollowedChoiceScreen() : haveDelectedArr_(platform::Array::make()) {}

// Removes every registration of this screen, including those made by observeRefreshNotification
// and endOnChoiceComplete, whose blocks capture a raw this.
FollowedChoiceScreen::~FollowedChoiceScreen() {
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void FollowedChoiceScreen::reloadFollowedList() {
  // The same array object is emptied and refilled instead of being replaced, so anyone holding
  // haveDelectedArr_ sees the current list.
  haveDelectedArr_->removeAllObjects();
  haveDelectedArr_->addObjectsFromArray(*readFollowedCategories());
}

void FollowedChoiceScreen::observeRefreshNotification() {
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kRefreshAttentionClassesNotification, nullptr,
      [this](const platform::Notification&) { refreshHeaderViewAccordingTheAttentionClasses(); });
}

void FollowedChoiceScreen::refreshHeaderViewAccordingTheAttentionClasses() {
  reloadFollowedList();
  refreshContentTohaveSelectedClassesView(haveDelectedArr_);
}

void FollowedChoiceScreen::refreshContentTohaveSelectedClassesView(const platform::ArrayRef& list) {
  // The panel is created on the first refresh only and handed to the subclass once; later
  // refreshes reuse it.
  if (!haveSelectedClassesView_) {
    haveSelectedClassesView_ = View::create(Rect(0, 0, 320, 0));
    haveSelectedClassesView_->setBackgroundColor(Unity::getBackColor());
    haveSelectedClassesView_->setClipsToBounds(true);
    attachPanel(haveSelectedClassesView_);
  }
  // A null list draws as empty: no rows and a height of 0.
  const platform::Array& records = list ? *list : *platform::Array::make();
  const double total = fillPanel(records);
  auto panel = haveSelectedClassesView_;
  // The panel's new height and the subclass's placeBelowPanel run together, inside the animation
  // when there is one, so the panel and what lies below it move in step.
  auto apply = [this, panel, total] {
    Rect frame = panel->frame();
    frame.size.height = total;
    panel->setFrame(frame);
    placeBelowPanel(total);
  };
  if (animatesPanelRefresh()) {
    View::animateWithDuration(kChoiceAnimationDuration, apply);
  } else {
    apply();
  }
  // Set after the first refresh, so under the default animatesPanelRefresh the first redraw is
  // immediate and later ones animate.
  isFirstRefresh_ = true;
  showCompleteViewFor(!records.empty());
}

double FollowedChoiceScreen::fillPanel(const platform::Array& list) {
  auto& panel = *haveSelectedClassesView_;
  while (!panel.subviews().empty()) panel.subviews().back()->removeFromSuperview();

  // All old subviews were removed just before, so the title is rebuilt each time. With an empty
  // list the panel's height becomes 0, and because the panel clips to its bounds, the title is not
  // seen.
  auto title = platform::Label::create(Rect(10, 0, panel.frame().size.width - 20, kPanelTitleHeight));
  title->setBackgroundColor(Unity::getBackColor());
  title->setFont(platform::Font::fontWithName("Arial", 14));
  title->setTextColor(Unity::getRedColor());
  title->setText("您已关注的分类：");
  panel.addSubview(title);

  double y = list.empty() ? 0 : kPanelTitleHeight;
  followedListShown(!list.empty());
  long index = 0;
  for (const platform::Value& entry : list) {
    auto record = entry.asDictionary();
    if (!record) continue;
    // The row index is stored as the minus button's tag, and deleteClass later removes that index
    // from haveDelectedArr_.
    addPanelRow(*record, index++, y);
    // The new row is the last subview, so its height advances y. For example, the title's 20 plus
    // rows of 31 and 46 give a panel 97 high.
    y += panel.subviews().back()->frame().size.height;
  }
  return y;
}

void FollowedChoiceScreen::addPanelRow(const platform::Dictionary& record, long index, double y) {
  const std::string text =
      platform::format("%@（%@）", record.objectForKey("title"), record.objectForKey("num"));
  const platform::Font font = platform::Font::fontWithName("Arial", 13);
  // The text height is measured at the label's width without the minus area, and the row adds 15.
  // A 16-point text gives a 31-point row: the background spans y 2 to 29, the label is 21 high
  // from y 5, and the minus bar sits at y 14.5.
  const double measured = Unity::getLabelRealSizeAccording(font, kRowMeasureWidth, text).height;
  auto row = View::create(Rect(10, y, keyWindowWidth() - 20, measured + kRowExtraHeight));
  row->setBackgroundColor(Unity::getBackColor());
  const double width = row->frame().size.width;
  const double height = row->frame().size.height;

  auto background = std::make_shared<platform::ImageView>(Rect(0, 2, width, height - 4));
  background->setImage(bundlePicture("attention_have_selected.png"));
  row->addSubview(background);

  auto label = platform::Label::create(Rect(5, 5, width - 50, height - 10));
  label->setBackgroundColor(platform::Color::clearColor());
  label->setNumberOfLines(100);
  label->setFont(font);
  label->setTextColor(Unity::getRedColor());
  label->setText(text);
  row->addSubview(label);

  auto minus = std::make_shared<platform::ImageView>(Rect(width - 30, (height - 2) / 2, 18, 2));
  minus->setImage(bundlePicture("attention_delete.png"));
  row->addSubview(minus);

  // This invisible 50-point button covers the right end of the row over the minus image, so a tap
  // anywhere there, not only on the 18 by 2 image, removes the record.
  auto remove = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(width - 50, 0, 50, height));
  remove->setTag(static_cast<int>(index));
  remove->setAccessibilityLabel("删除关注");
  remove->addTarget(
      this, screenAction([this](platform::Control& sender) { deleteClass(sender.tag()); }),
      platform::kControlEventTouchUpInside);
  row->addSubview(remove);

  haveSelectedClassesView_->addSubview(row);
}

void FollowedChoiceScreen::showCompleteViewFor(bool nonEmpty) {
  auto content = mainContentView();
  // Nothing happens on a screen without the bottom bar or a content view.
  if (!completeView_ || !content) return;
  // Acts only when the bar's visibility changes, so the content is never shortened twice. For
  // example, a 400-high content frame becomes 370 while the bar shows and returns to the saved
  // frame when the bar hides.
  if (nonEmpty && completeView_->isHidden()) {
    completeView_->setHidden(false);
    Rect shorter = mainscrollViewFrame_;
    shorter.size.height -= kCompleteBarHeight;
    content->setFrame(shorter);
  } else if (!nonEmpty && !completeView_->isHidden()) {
    completeView_->setHidden(true);
    content->setFrame(mainscrollViewFrame_);
  }
}

void FollowedChoiceScreen::placeInTableHeader(platform::TableView& table, View& bar, double total, double extra) {
  // Computed from the saved frames, not the current ones, so repeated refreshes do not add up.
  // With a 44-high saved header, a total of 97 and an extra of 10, the bar moves to y 97 and the
  // header becomes 151 high.
  Rect moved = headerViewFrame_;
  moved.origin.y += total;
  bar.setFrame(moved);
  Rect header = headerView_->frame();
  header.size.height = total + headerViewFrame_.size.height + extra;
  headerView_->setFrame(header);
  // The header is set on the table again so that the table takes its new height.
  table.setTableHeaderView(headerView_);
}

bool FollowedChoiceScreen::takeTappedRow(platform::TableView& table, const platform::IndexPath& indexPath,
                                         const platform::Array& records, platform::Value* category) {
  table.deselectRowAtIndexPath(indexPath, true);
  // A row outside the records answers false without showing an alert.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= records.count()) return false;
  *category = records.objectAtIndex(static_cast<std::size_t>(indexPath.row));
  if (!isFollowed(*haveDelectedArr_, *category)) return true;
  showFollowRefusal(FollowOutcome::AlreadyFollowed);
  return false;
}

void FollowedChoiceScreen::follow(const platform::Value& category, std::string_view titleKey) {
  // Shows an alert only for a refusal; no duplicate check is made here.
  showFollowRefusal(appendFollowedRecord(haveDelectedArr_, followedRecordFor(category, titleKey)));
}

void FollowedChoiceScreen::addCompleteView() {
  const double y = mainScreenHeight() - (isSystem7OrLater() ? 30 : 50);
  completeView_ = View::create(Rect(0, y, keyWindowWidth(), kCompleteBarHeight));
  completeView_->setBackgroundColor(Unity::getBackColor());
  auto finish = std::make_shared<platform::Button>(platform::ButtonType::Custom,
                                                   Rect(5, 0, completeView_->frame().size.width - 10, 25));
  finish->setTitle("选择完毕，立即进入", platform::kControlStateNormal);
  finish->titleLabel()->setFont(platform::Font::fontWithName("Arial", 13));
  finish->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
  finish->setBackgroundColor(Unity::getGreenColor());
  finish->addTarget(
      this, screenAction([this](platform::Control&) { immediatelyGotoMainView(); }),
      platform::kControlEventTouchUpInside);
  completeView_->addSubview(finish);
  // The bar starts hidden and appears with the first non-empty refresh through
  // showCompleteViewFor.
  completeView_->setHidden(true);
  view()->addSubview(completeView_);
}

void FollowedChoiceScreen::immediatelyGotoMainView() {
  if (isSystem7OrLater()) {
    platform::Application::sharedApplication()->setStatusBarStyle(platform::StatusBarStyle::LightContent);
  }
  platform::NotificationCenter::defaultCenter()->postNotificationName(kAttentionClassesCompleteNotification);
}

void FollowedChoiceScreen::deleteClass(long index) {
  // Negative tags are ignored here, and indexes that are too large are ignored by
  // removeFollowedRecord. A removal writes the file and posts the refresh, which redraws this
  // panel.
  if (index < 0) return;
  removeFollowedRecord(haveDelectedArr_, static_cast<std::size_t>(index));
}

void FollowedChoiceScreen::addRightSwipe(std::function<void()> action) {
  auto swipe = std::make_shared<platform::SwipeGestureRecognizer>();
  swipe->setDirection(platform::kSwipeDirectionRight);
  // The gesture holds only a weak reference, so it runs the action only while the screen still
  // lives.
  std::weak_ptr<platform::ViewController> weak = self<platform::ViewController>();
  swipe->addTarget(this, [weak, action = std::move(action)](platform::GestureRecognizer&) {
    if (weak.lock()) action();
  });
  view()->addGestureRecognizer(swipe);
}

void FollowedChoiceScreen::showAsOverlay(const std::shared_ptr<View>& host) {
  if (!host) return;
  // The self-reference keeps the screen alive while host holds only its view; endScreen releases
  // it.
  keepAlive_ = self<platform::ViewController>();
  host->addSubview(view());
  Unity::fadeIn(view(), kChoiceAnimationDuration, false);
}

void FollowedChoiceScreen::endOnChoiceComplete() {
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kAttentionClassesCompleteNotification, nullptr, [this](const platform::Notification&) { endScreen(); });
}

void FollowedChoiceScreen::fadeOutAndEnd() {
  // Ignores a second call, and also a screen that was never shown as an overlay.
  if (ending_ || !keepAlive_) return;
  ending_ = true;
  auto shown = view();
  // The screen lives until its view has gone.
  auto keep = keepAlive_;
  View::animateWithDuration(
      kChoiceAnimationDuration, [shown] { shown->setAlpha(0); },
      [shown, keep](bool) {
        shown->removeFromSuperview();
        // keep holds the screen until after its view is gone; endScreen then drops the screen's
        // own reference, so the screen may be destroyed here.
        if (auto screen = std::dynamic_pointer_cast<FollowedChoiceScreen>(keep)) screen->endScreen();
      });
}

void FollowedChoiceScreen::endScreen() {
  // This also undoes observeRefreshNotification and endOnChoiceComplete, so no notification
  // reaches the screen after it ends.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  ending_ = true;
  // Letting go may destroy this screen: nothing touches it afterwards.
  auto last = std::move(keepAlive_);
  keepAlive_.reset();
}

}  // namespace talvenor
