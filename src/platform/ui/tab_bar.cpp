#include "platform/ui/tab_bar.h"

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
  if (!item->isEnabled()) return;
  setSelectedItem(item);
  if (delegate_) delegate_->tabBarDidSelectItem(*this, *item);
}

void TabBar::boundsSizeDidChange(Size) { refresh(); }

void TabBar::refresh() {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  if (items_.empty()) return;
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
    std::weak_ptr<TabBarItem> weak = item;
    button->addTarget(this, [this, weak](Control&) {
      if (auto strong = weak.lock()) itemTapped(strong);
    }, kControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
  }
}

}  // namespace talvenor::platform
