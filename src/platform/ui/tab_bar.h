// A tab bar and its items: a row of items (title, image, selected image,
// badge, tag), one selected. The bar shows each item as a button (and a
// badge as a label over it), so the screen dump lists them and a tap on one
// selects it and tells the delegate. Changes to the items show at the next
// layout pass.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

class TabBar;

class TabBarItem final : public Object {
 public:
  TabBarItem(std::string title, std::shared_ptr<Image> image, int tag)
      : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
  std::shared_ptr<Image> selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<Image> image) { selectedImage_ = std::move(image); }
  const std::optional<std::string>& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::optional<std::string> badge) { badgeValue_ = std::move(badge); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  std::string className() const override { return "TabBarItem"; }

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> selectedImage_;
  std::optional<std::string> badgeValue_;
  int tag_;
  bool enabled_ = true;
};

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;
  virtual void tabBarDidSelectItem(TabBar&, TabBarItem&) {}
};

class TabBar : public View {
 public:
  explicit TabBar(Rect frame = {});

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
  std::shared_ptr<TabBarItem> selectedItem() const { return selected_.lock(); }
  void setSelectedItem(const std::shared_ptr<TabBarItem>& item);
  // Non-owning: the delegate outlives the bar or is reset.
  void setDelegate(TabBarDelegate* delegate) { delegate_ = delegate; }
  std::optional<Color> selectedImageTintColor() const { return selectedTint_; }
  void setSelectedImageTintColor(std::optional<Color> c) { selectedTint_ = c; }
  std::shared_ptr<Image> backgroundImage() const { return background_; }
  void setBackgroundImage(std::shared_ptr<Image> image) { background_ = std::move(image); }

  // Rebuilds the item buttons (and badges).
  void refresh();
  void layoutSubviews() override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  void itemTapped(const std::shared_ptr<TabBarItem>& item);
  // What the bar shows, in short, to tell whether it must be rebuilt.
  std::string signature() const;

  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::weak_ptr<TabBarItem> selected_;
  TabBarDelegate* delegate_ = nullptr;
  std::optional<Color> selectedTint_;
  std::shared_ptr<Image> background_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<Label>> badges_;
  std::string shownSignature_;
};

}  // namespace talvenor::platform
