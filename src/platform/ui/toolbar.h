// A toolbar: a bar of bar button items laid out from left to right. Items
// with a width of their own keep it, the others take their content's
// width, and flexible spaces share what is left equally. The bar shows
// its items as buttons, so the screen dump lists them and the driver can
// tap them; a change to a shown item's title, enabled state, width, tint
// or style shows at once.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

class Toolbar : public View {
 public:
  // The space left at each end of the bar.
  static constexpr double kEdgeMargin = 6;
  // The space between two items that are not spaces.
  static constexpr double kItemSpacing = 8;

  explicit Toolbar(Rect frame = {});
  ~Toolbar() override;

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = c; }

  // The bar keeps its items.
  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  // The view showing an item (nullptr for spaces and items not on the bar).
  std::shared_ptr<View> viewForItem(const BarButtonItem& item) const;

  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  void describeForDump(DumpAttributes& attributes) const override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  // Rebuilds the shown buttons from the items.
  void refresh();
  void watchItems(bool watch);
  // The spacing after the item at `index`: between two items that are
  // not spaces.
  double spacingAfter(size_t index) const;

  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTint_;
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> shown_;  // one per item, nullptr for spaces
};

}  // namespace talvenor::platform
