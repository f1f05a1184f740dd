/*
 * Lays out a toolbar's bar button items from left to right as subviews and rebuilds that layout
 * whenever the items, the bar's size or any single item changes. setItems gives each new item a
 * change handler that holds only a weak pointer to the bar, so the handler does nothing once the
 * bar is gone. refresh removes the previous views, asks each non-space item for a view, measures
 * the widths, shares the leftover width among the flexible spaces and places each view. shown_
 * stays index-aligned with items_.
 */
#include "platform/ui/toolbar.h"

#include <algorithm>

namespace talvenor::platform {

namespace {

constexpr double kBarHeight = 44;

bool isSpace(const BarButtonItem& item) {
  return item.systemItem() == BarButtonSystemItem::FlexibleSpace ||
         item.systemItem() == BarButtonSystemItem::FixedSpace;
}

bool isFlexibleSpace(const BarButtonItem& item) {
  return item.systemItem() == BarButtonSystemItem::FlexibleSpace;
}

const char* barStyleName(BarStyle style) {
  switch (style) {
    case BarStyle::Default:
      return "default";
    case BarStyle::Black:
      return "black";
    case BarStyle::BlackTranslucent:
      return "black translucent";
  }
  return "default";
}

}  // namespace

Toolbar::Toolbar(Rect frame) : View(frame) {}

Toolbar::~Toolbar() { watchItems(false); }

// Handlers on the outgoing items are cleared first, so those items stop refreshing this bar.
void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
  watchItems(false);
  items_ = std::move(items);
  watchItems(true);
  refresh();
}

void Toolbar::watchItems(bool watch) {
  for (const auto& item : items_) {
    if (!watch) {
      item->setChangeHandler({});
      continue;
    }
    // weak_from_this is empty unless the bar is owned by a shared_ptr; in that case lock yields
    // null and the handler does nothing.
    std::weak_ptr<Toolbar> weakSelf = std::static_pointer_cast<Toolbar>(weak_from_this().lock());
    item->setChangeHandler([weakSelf] {
      if (auto self = weakSelf.lock()) self->refresh();
    });
  }
}

std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem& item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    // Depends on shown_ holding one entry per item at the same index.
    if (items_[i].get() == &item) return shown_[i];
  }
  return nullptr;
}

double Toolbar::spacingAfter(size_t index) const {
  // Spacing goes only between two adjacent items that are not spaces; the last item gets none.
  const bool between = index + 1 < items_.size() && !isSpace(*items_[index]) && !isSpace(*items_[index + 1]);
  return between ? kItemSpacing : 0;
}

void Toolbar::refresh() {
  for (const auto& view : shown_) {
    if (view) view->removeFromSuperview();
  }
  shown_.clear();

  // Widths first: an item's own width, else its content's; flexible
  // spaces take equal shares of what is left.
  std::vector<double> widths;
  // Both edge margins count as used; flexible spaces count as 0 here so that the remainder can be
  // shared.
  double used = 2 * kEdgeMargin;
  int flexible = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    BarButtonItem& item = *items_[i];
    std::shared_ptr<View> view = isSpace(item) ? nullptr : item.makeView(this);
    shown_.push_back(view);
    double width = item.width() > 0 ? item.width() : (view ? view->frame().width() : 0);
    if (isFlexibleSpace(item)) {
      width = 0;
      ++flexible;
    }
    widths.push_back(width);
    used += width + spacingAfter(i);
  }
  // Bounds 320 wide with 200 used and two flexible spaces gives each a share of 60; when the items
  // overflow, the share is 0.
  const double share = flexible > 0 ? std::max(0.0, bounds().width() - used) / flexible : 0;

  double x = kEdgeMargin;
  for (size_t i = 0; i < items_.size(); ++i) {
    const BarButtonItem& item = *items_[i];
    const double width = isFlexibleSpace(item) ? share : widths[i];
    if (const auto& view = shown_[i]) {
      // A view is never taller than the bar and is centred vertically: a view 30 tall in a bar 44
      // tall sits at y 7.
      const double height = std::min(view->frame().height(), bounds().height());
      view->setFrame(Rect(x, (bounds().height() - height) / 2, width, height));
      addSubview(view);
    }
    x += width + spacingAfter(i);
  }
}

// Every layout pass rebuilds the item views from scratch.
void Toolbar::layoutSubviews() { refresh(); }

void Toolbar::boundsSizeDidChange(Size) { refresh(); }

Size Toolbar::sizeThatFits(Size size) const { return Size{size.width, kBarHeight}; }

void Toolbar::describeForDump(DumpAttributes& attributes) const {
  attributes.emplace_back("bar", barStyleName(barStyle_));
  View::describeForDump(attributes);
}

}  // namespace talvenor::platform
