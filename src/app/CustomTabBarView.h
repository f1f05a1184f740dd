// CustomTabBarView: the bottom bar of the three tabs ("全部题库", "我的题库",
// "我的账户"), with a highlight over the selected item and a red dot on the
// third item while a reply to the user's feedback is unread. A tap switches
// the root controller's pager; the settings tab's tap also asks it to
// recompute its cache size.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"

namespace talvenor {

namespace platform {
class Button;
class ImageView;
}  // namespace platform

inline constexpr int kTabBarTag = 100;
inline constexpr int kFirstTabItemTag = 1001;
inline constexpr int kHighlightIconTag = 22331;
inline constexpr int kHighlightLabelTag = 22332;
inline constexpr int kRedDotTag = 556;
inline constexpr double kCustomTabBarHeight = 42;

class CustomTabBarView final : public platform::View {
 public:
  static std::shared_ptr<CustomTabBarView> create(platform::Rect frame);
  explicit CustomTabBarView(platform::Rect frame);
  ~CustomTabBarView() override;

  // An item was tapped: move the highlight, switch the pager's page.
  void tempBtnPressed(int tag);
  // Moves the highlight to item `index` only.
  void seleteTabIndex(long index);
  // Selects "我的题库" and switches the pager to it without appearance calls.
  void changeTheFirstSelectedBtnToMyeBookColumn();
  // Resets the transform of the pager's page `index` and removes the cover
  // over it (tag 2233).
  void uncoverPage(long index);
  void changeHightLightImageView(const std::string& iconName, const std::string& title, platform::Rect frame);
  void addRedPointHint();
  void removeRedPintHint();

  const std::vector<std::shared_ptr<platform::Button>>& itemarray() const { return itemarray_; }
  std::shared_ptr<platform::ImageView> hightLightImageView() const { return hightLightImageView_; }

 private:
  void build();
  void addHightLightImageView();
  void moveHighlightToItem(int tag);
  platform::Size itemPictureSize() const;  // W x H of "tabbar_Item_h.png"

  std::vector<std::shared_ptr<platform::Button>> itemarray_;
  std::shared_ptr<platform::ImageView> hightLightImageView_;
  static constexpr std::array<const char*, 3> titleArr_ = {"全部题库", "我的题库", "我的账户"};
  static constexpr std::array<const char*, 3> smallImageArr_ = {"allBooks.png", "myBook.png", "myAccount.png"};
};

}  // namespace talvenor
