/*
 * Shows a tab bar's items as a row of equal-width buttons, with a badge label over each item that
 * has a badge value. Setting the items or the selection rebuilds every button through refresh,
 * which also records a signature of what it drew. layoutSubviews compares a fresh signature
 * against that record, so edits made to items after they were set appear on the next layout pass.
 * A tap runs through a button target back to itemTapped, which selects the item and then tells the
 * delegate.
 */
#include "platform/ui/tab_bar.h"

#include <cstdint>

namespace talvenor::platform {

TabBar::TabBar(Rect frame) : View(frame) {}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool) {
  items_ = std::move(items);
  refresh();
}

void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
  selected_ = item;
  refresh();
}

void TabBar::itemTapped(const std::shared_ptr<TabBarItem>& item) {
  // Disabled items neither change the selection nor reach the delegate.
  if (!item->isEnabled()) return;
  setSelectedItem(item);
  if (delegate_) delegate_->tabBarDidSelectItem(*this, *item);
}

void TabBar::boundsSizeDidChange(Size) { refresh(); }

std::string TabBar::signature() const {
  std::string out = std::to_string(bounds().width()) + "|" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(selected_.lock().get()));
  for (const auto& item : items_) {
    // An absent badge adds a fixed placeholder, so removing a badge also changes the signature.
    out += "|" + item->title() + "|" + item->badgeValue().value_or("\x01") + std::to_string(item->isEnabled()) +
           std::to_string(reinterpret_cast<std::uintptr_t>(item->image().get()));
  }
  return out;
}

void TabBar::layoutSubviews() {
  // Items may have changed since they were set (a title, a badge); rebuild
  // only then.
  if (signature() != shownSignature_) refresh();
}

void TabBar::refresh() {
  shownSignature_ = signature();
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (auto& b : badges_) b->removeFromSuperview();
  badges_.clear();
  if (items_.empty()) return;
  // Each item gets an equal share: 320 points and 4 items give 80-point buttons, with the third
  // starting at x 160.
  double width = bounds().width() / static_cast<double>(items_.size());
  auto selected = selected_.lock();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto item = items_[i];
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect(width * i, 0, width, bounds().height()));
    button->setTitle(item->title(), kControlStateNormal);
    auto image = item == selected && item->selectedImage() ? item->selectedImage() : item->image();
    if (image) button->setImage(image, kControlStateNormal);
    button->setSelected(item == selected);
    button->setEnabled(item->isEnabled());
    button->setTag(item->tag());
    // The closure holds the item weakly, so the button alone does not keep an item alive after
    // setItems replaces it.
    std::weak_ptr<TabBarItem> weak = item;
    button->addTarget(this, [this, weak](Control&) {
      if (auto strong = weak.lock()) itemTapped(strong);
    }, kControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
    if (item->badgeValue()) {
      // The badge sits 6 points inside the button's right edge: for the first of several 80-point
      // items it spans x 50 to 74.
      auto badge = std::make_shared<Label>(Rect(width * (i + 1) - 30, 2, 24, 18));
      badge->setText(*item->badgeValue());
      badge->setFont(Font::systemFontOfSize(13));
      badge->setTextAlignment(TextAlignment::Center);
      badge->setBackgroundColor(Color::redColor());
      badge->setTextColor(Color::whiteColor());
      addSubview(badge);
      badges_.push_back(badge);
    }
  }
}

}  // namespace talvenor::platform
