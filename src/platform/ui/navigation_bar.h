// Navigation bars and their items: a NavigationItem holds a screen's title,
// prompt, title view and left, right and back bar button items; a
// NavigationBar shows a stack of items, the top one with a back button
// naming the item below. The bar shows its items as buttons and labels, so
// the screen dump lists them and the driver can tap them.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

enum class BarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action,
                                 Organize, Bookmarks, Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind,
                                 FastForward, Undo, Redo };
enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarStyle { Default, Black, BlackTranslucent };

class BarButtonItem final : public Object {
 public:
  using Action = std::function<void(BarButtonItem& item)>;

  BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {});
  // The system item's title is the platform's ("Done", "Cancel", "Edit", ...).
  BarButtonItem(BarButtonSystemItem item, Action action = {});
  BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action = {});
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) {
    title_ = std::move(title);
    changed();
  }
  std::shared_ptr<Image> image() const { return image_; }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style) {
    style_ = style;
    changed();
  }
  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  std::shared_ptr<View> customView() const { return customView_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) {
    enabled_ = on;
    changed();
  }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  double width() const { return width_; }
  void setWidth(double w) {
    width_ = w;
    changed();
  }
  std::optional<Color> tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> c) {
    tint_ = c;
    changed();
  }
  void setAction(Action action) { action_ = std::move(action); }
  // What a tap on the item does: its action, when enabled.
  void press();
  // The view a bar shows for the item: its custom view, or a system button
  // with its title or image, enabled state, tag and tint, which presses the
  // item. `owner` is the bar (the button's target).
  std::shared_ptr<View> makeView(const void* owner);
  // Called after each change to what the item shows (title, style, enabled
  // state, width, tint), so the bar showing it can follow; one bar at a time.
  void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

  std::string className() const override { return "BarButtonItem"; }

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::optional<BarButtonSystemItem> systemItem_;
  std::shared_ptr<View> customView_;
  bool enabled_ = true;
  int tag_ = 0;
  double width_ = 0;
  std::optional<Color> tint_;
  Action action_;
  std::function<void()> changeHandler_;

  void changed() {
    if (changeHandler_) changeHandler_();
  }
};

class NavigationItem final {
 public:
  explicit NavigationItem(std::string title = {}) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::optional<std::string>& prompt() const { return prompt_; }
  void setPrompt(std::optional<std::string> prompt) { prompt_ = std::move(prompt); }
  std::shared_ptr<View> titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  // The item the bar shows to go back to this one (titled "Back" by
  // default, or this item's title).
  std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool on, bool animated = false);

 private:
  std::string title_;
  std::optional<std::string> prompt_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<BarButtonItem> left_;
  std::shared_ptr<BarButtonItem> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
};

class NavigationBar;

class NavigationBarDelegate {
 public:
  virtual ~NavigationBarDelegate() = default;
  // Whether the back button may pop the top item; the delegate usually pops
  // its controller instead and answers NO.
  virtual bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) { return true; }
  virtual void navigationBarDidPopItem(NavigationBar&, NavigationItem&) {}
};

class NavigationBar : public View {
 public:
  explicit NavigationBar(Rect frame = {});

  // Items, bottom to top. The bar does not own them: their owners (usually
  // controllers) keep them alive while they are on the bar.
  const std::vector<NavigationItem*>& items() const { return items_; }
  void setItems(std::vector<NavigationItem*> items, bool animated = false);
  void pushNavigationItem(NavigationItem* item, bool animated = false);
  NavigationItem* popNavigationItem(bool animated = false);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
  NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool on) { translucent_ = on; }
  std::shared_ptr<Image> backgroundImage() const { return background_; }
  void setBackgroundImage(std::shared_ptr<Image> image) { background_ = std::move(image); }
  // Non-owning: the delegate outlives the bar or is reset.
  void setDelegate(NavigationBarDelegate* delegate) { delegate_ = delegate; }

  // Rebuilds the shown buttons and labels from the top item.
  void refresh();
  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);
  void backPressed();
  // What the bar shows, in short, to tell whether it must be rebuilt.
  std::string signature() const;

  std::vector<NavigationItem*> items_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTint_;
  bool translucent_ = true;
  std::shared_ptr<Image> background_;
  NavigationBarDelegate* delegate_ = nullptr;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> promptLabel_;
  std::vector<std::shared_ptr<View>> shown_;
  std::string shownSignature_;
};

}  // namespace talvenor::platform
