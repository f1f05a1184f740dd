/*
 * Lays category groups out as titled button grids inside a scroll view the view owns. create()
 * builds the scroll view. updateViewData stores the groups and rebuilds everything: each group
 * gets a red "[name]" title and a three-column grid of its children, stacked vertically. Each
 * button tag encodes the group's 1-based position times 1000 plus the child index. tempBtnPressed
 * forwards that tag to the weakly held delegate. loadListContent and refreshTheBtns reuse the same
 * grid geometry and tag scheme, and every rebuild first removes all of the scroll view's subviews.
 */
#include "catalogue/OneClassityView.h"

#include <algorithm>

#include "shell/BundlePicture.h"
#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/ui/label.h"

namespace talvenor {

using platform::Rect;

namespace {

constexpr std::size_t kColumns = 3;
constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 36;
constexpr double kButtonGap = 10;
constexpr double kGridLeft = 20;
constexpr double kTitleTop = 10;
constexpr double kTitleHeight = 30;
constexpr double kGroupGap = 30;

// Rounds up to whole rows, so 7 children need 3 rows and 0 children need 0 rows.
std::size_t rowsFor(std::size_t count) { return (count + kColumns - 1) / kColumns; }

}  // namespace

std::shared_ptr<OneClassityView> OneClassityView::create(Rect frame) {
  auto view = std::make_shared<OneClassityView>(frame);
  view->build();
  return view;
}

void OneClassityView::build() {
  setBackgroundColor(platform::Color::clearColor());
  myScrollView_ = std::make_shared<platform::ScrollView>(bounds());
  // The first content size is five screens tall. updateViewDataNew replaces it with the real
  // laid-out height.
  myScrollView_->setContentSize(platform::Size{bounds().width(), bounds().height() * 5});
  myScrollView_->setBounces(false);
  myScrollView_->setBackgroundColor(platform::Color::fromRGB255(245, 245, 245));
  addSubview(myScrollView_);
}

double OneClassityView::gridHeight(std::size_t count) {
  // Each row costs a button height plus a gap: 5 buttons make 2 rows, giving 2 × 46 = 92 points.
  return static_cast<double>(rowsFor(count)) * (kButtonHeight + kButtonGap);
}

Rect OneClassityView::buttonFrame(std::size_t index, double top) {
  // Index 4 from top 40 falls in column 1 and row 1, giving x = 20 + 100 = 120 and y = 40 + 46 =
  // 86.
  return Rect(kGridLeft + static_cast<double>(index % kColumns) * (kButtonWidth + kButtonGap),
              top + static_cast<double>(index / kColumns) * (kButtonHeight + kButtonGap), kButtonWidth,
              kButtonHeight);
}

std::shared_ptr<platform::Button> OneClassityView::gridButton(Rect frame, const std::string& title, int tag) {
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setFrame(frame);
  button->setBackgroundImage(bundlePicture("stclass_btn_back.png"), platform::kControlStateNormal);
  button->setBackgroundImage(bundlePicture("stclass_btn_back_h.png"), platform::kControlStateHighlighted);
  button->setTitle(title, platform::kControlStateNormal);
  button->titleLabel()->setFont(platform::Font::fontWithName(Unity::getFontName(), Unity::getFontSize()));
  button->setTitleColor(Unity::getTextColor(), platform::kControlStateNormal);
  button->setTag(tag);
  // The button lives inside this view's scroll view, so the handler holds the view weakly to avoid
  // keeping it alive through its own subview.
  std::weak_ptr<OneClassityView> weak = std::static_pointer_cast<OneClassityView>(shared_from_this());
  button->addTarget(button.get(), [weak, tag](platform::Control&) {
    if (auto view = weak.lock()) view->tempBtnPressed(tag);
  }, platform::kControlEventTouchUpInside);
  myScrollView_->addSubview(button);
  return button;
}

void OneClassityView::clearContent() {
  // Walks a copy of the subview list, because removing each view changes the live list.
  const auto old = myScrollView_->subviews();
  for (const auto& view : old) view->removeFromSuperview();
}

void OneClassityView::updateViewData(std::vector<std::shared_ptr<ST_Book_Class_Item>> groups) {
  myDataArray_ = std::move(groups);
  updateViewDataNew();
}

void OneClassityView::updateViewDataNew() {
  clearContent();
  double y = 0;
  int order = 0;
  for (const auto& group : myDataArray_) {
    // The counter advances before the null check, so a null group still uses up its number and
    // later groups keep tags tied to their position.
    ++order;
    if (!group) continue;
    auto title = platform::Label::create(Rect(kGridLeft, y + kTitleTop, 100, kTitleHeight));
    title->setText(platform::format("[%@]", group->item_shortName));
    title->setFont(platform::Font::fontWithName("Helvetica-Bold", 15));
    title->setTextColor(platform::Color::redColor());
    title->setBackgroundColor(platform::Color::clearColor());
    myScrollView_->addSubview(title);
    // Advances past the title, the grid and the gap. A first group of 5 children puts its grid at
    // 40, and the grid is 92 tall, so y becomes 92 + 30 = 122.
    y += loadListContentNew(y + kTitleTop + kTitleHeight, group->itemArray, order) + kGroupGap;
  }
  // The content is never shorter than the view, so a short list still fills the scroll area.
  myScrollView_->setContentSize(platform::Size{bounds().width(), std::max(y + kTitleTop, bounds().height())});
}

double OneClassityView::loadListContentNew(double top, const std::vector<std::shared_ptr<ST_Book_Class_Item>>& children,
                                           int order) {
  // A row left short is filled up with buttons of the filler title.
  const std::size_t slots = rowsFor(children.size()) * kColumns;
  for (std::size_t index = 0; index < slots; ++index) {
    const bool child = index < children.size() && children[index];
    gridButton(buttonFrame(index, top), child ? children[index]->item_shortName : kOneClassFillerTitle,
               order * kOneClassGroupTagStep + static_cast<int>(index));
  }
  return gridHeight(children.size());
}

void OneClassityView::loadListContent() {
  clearContent();
  for (std::size_t index = 0; index < myDataArray_.size(); ++index) {
    const auto& group = myDataArray_[index];
    // A null group still gets a button, with an empty title, so indices and tags stay in step with
    // myDataArray_.
    auto button = gridButton(buttonFrame(index, kTitleTop), group ? group->item_shortName : std::string(),
                             kOneClassGroupTagStep + static_cast<int>(index));
    button->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
    button->setTitleColor(platform::Color::redColor(), platform::kControlStateHighlighted);
  }
}

void OneClassityView::refreshTheBtns(const std::vector<std::shared_ptr<ST_Book_Class_Item>>& rows, int index) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Group `index` from 0 is group number index + 1 in the grid layout, so its tags start at 1000
    // × (index + 1). For index 1 they are 2000, 2001, and so on.
    const int tag = kOneClassGroupTagStep * index + kOneClassGroupTagStep + static_cast<int>(i);
    // The tag may match nothing, or a view that is not a button; the cast yields null then, and
    // that child is skipped.
    auto button = std::dynamic_pointer_cast<platform::Button>(myScrollView_->viewWithTag(tag));
    if (button && rows[i]) button->setTitle(rows[i]->item_shortName, platform::kControlStateNormal);
  }
}

void OneClassityView::tempBtnPressed(int tag) {
  // Taps are ignored while no groups are loaded.
  if (myDataArray_.empty()) return;
  if (auto delegate = delegate_.lock()) delegate->OneClassitySeleteBtnNew(tag);
}

}  // namespace talvenor
