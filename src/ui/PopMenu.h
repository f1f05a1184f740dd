// The pop-up menu: a small menu pointing with an arrow at a rectangle of a
// container view, one row per item (an optional image and a title), that
// runs the chosen item's action. Four classes make it up:
//   - PopMenuItem: one entry (data only);
//   - PopMenuView: the menu, which builds its rows, places itself beside
//     the rectangle (below, above, right, left, or centred without an
//     arrow), draws its arrow and rounded body, and animates in and out;
//   - PopMenuOverlay: a clear view over the whole container that holds the
//     menu and closes it when a tap ends on the overlay itself;
//   - PopMenu: the facade with the class-wide tint colour and title font,
//     which shows at most one menu at a time and closes it when the
//     status-bar orientation is about to change.
//
// Thread safety: main thread only, except PopMenuItem::performAction,
// which delivers the action on the main thread and waits for it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/font.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace talvenor {

// Geometry of the menu, in points.
inline constexpr double kPopMenuArrowSize = 12;         // arrow depth; half its base
inline constexpr double kPopMenuArrowOverlap = 3;       // how far the arrow reaches into the body
inline constexpr double kPopMenuContainerMargin = 5;    // least gap to the container's edge
inline constexpr double kPopMenuCornerRadius = 8;
inline constexpr double kPopMenuLeastRowSize = 32;      // floor of the row height and width
inline constexpr double kPopMenuRowVerticalInset = 10;  // 5 above, 5 below
inline constexpr double kPopMenuRowWidthAllowance = 32;
inline constexpr double kPopMenuRowLeftInset = 16;
inline constexpr double kPopMenuImageTitleGap = 8;
inline constexpr double kPopMenuContentSpace = 10;  // above the first row and below the last
inline constexpr double kPopMenuRowGap = 2;         // room for a separator
inline constexpr double kPopMenuAnimationSeconds = 0.2;

// One entry of a menu.
class PopMenuItem final : public platform::Object {
 public:
  // Runs with the chosen item.
  using Action = std::function<void(PopMenuItem&)>;

  PopMenuItem(std::string title, std::shared_ptr<platform::Image> image, std::weak_ptr<void> target, Action action);
  static std::shared_ptr<PopMenuItem> menuItem(std::string title, std::shared_ptr<platform::Image> image,
                                               std::weak_ptr<void> target, Action action);

  std::shared_ptr<platform::Image> image;
  std::string title;
  std::weak_ptr<void> target;  // not retained
  Action action;
  std::optional<platform::Color> foreColor;    // wins over normalColor
  platform::TextAlignment alignment = platform::TextAlignment::Left;
  std::optional<platform::Color> normalColor;  // used without foreColor

  // The target is alive and an action is set.
  bool enabled() const;
  // Runs the action on the main thread with this item, and waits for it,
  // when the item is enabled.
  void performAction();

  std::string className() const override { return "PopMenuItem"; }
  // "<PopMenuItem #0x... title>".
  std::string description() const override;
};

using PopMenuItems = std::vector<std::shared_ptr<PopMenuItem>>;

enum class PopMenuArrowDirection { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

// The menu itself.
class PopMenuView final : public platform::View {
 public:
  // A zero frame, clear, opaque, alpha 0, with the layer's shadow.
  PopMenuView();
  static std::shared_ptr<PopMenuView> create() { return std::make_shared<PopMenuView>(); }

  // Builds the rows, places the menu beside the rectangle (in the
  // container's coordinates), puts it on a new overlay over the container
  // and grows it out of the arrow's tip in 0.2 s.
  void showMenuInView(const std::shared_ptr<platform::View>& container, platform::Rect rect,
                      const PopMenuItems& items);
  // Chooses the arrow and the frame: below, above, right or left of the
  // rectangle, whichever has room first, else centred without an arrow.
  void setupFrameInView(const platform::View& container, platform::Rect rect);
  // Takes the menu and its overlay off the screen, shrinking into the
  // arrow's tip first when animated. Nothing when not on screen.
  void dismissMenu(bool animated);
  // A row's button: dismisses with animation and runs the row's item at
  // once.
  void performAction(platform::Button& sender);
  // The rows' view; nullptr without items.
  std::shared_ptr<platform::View> mkContentView();
  // The arrow's tip in the container's coordinates (the centre without an
  // arrow).
  platform::Point arrowPoint() const;

  // A horizontal gradient image with the stops (count = the shorter list).
  static std::shared_ptr<platform::Image> gradientImageWithSize(platform::Size size,
                                                                const std::vector<double>& locations,
                                                                const std::vector<platform::Color>& colours);
  // The separator between rows: grey fading in and out.
  static std::shared_ptr<platform::Image> gradientLine(platform::Size size);
  // A blue gradient of a selected row (the rows do not use it).
  static std::shared_ptr<platform::Image> selectedImage(platform::Size size);

  void drawRect(const platform::Rect& rect) override;
  // The arrow and the rounded body with its gradient, over the rectangle.
  void drawBackground(platform::Rect frame, platform::DrawingContext& context) const;

  PopMenuArrowDirection arrowDirection() const { return arrowDirection_; }
  double arrowPosition() const { return arrowPosition_; }
  const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
  const PopMenuItems& menuItems() const { return menuItems_; }

 private:
  void removeFromScreen();

  PopMenuArrowDirection arrowDirection_ = PopMenuArrowDirection::None;
  double arrowPosition_ = 0;  // the tip's offset along the arrow's edge
  std::shared_ptr<platform::View> contentView_;
  PopMenuItems menuItems_;
};

// The clear view over the container that holds a menu.
class PopMenuOverlay final : public platform::View {
 public:
  explicit PopMenuOverlay(platform::Rect frame);
  // A touch that ends on the overlay itself closes its menus (animated); on
  // the menu (outside a row's button) it does nothing.
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event) override;
};

// The facade: class-wide settings and the one menu shown.
class PopMenu final {
 public:
  PopMenu() = default;
  ~PopMenu();
  PopMenu(const PopMenu&) = delete;
  PopMenu& operator=(const PopMenu&) = delete;

  static PopMenu& sharedMenu();
  static void showMenuInView(const std::shared_ptr<platform::View>& container, platform::Rect rect,
                             const PopMenuItems& items) {
    sharedMenu().showMenu(container, rect, items);
  }
  static void dismissMenu() { sharedMenu().dismiss(); }

  // The body colour of every menu (none: the default slate).
  static std::optional<platform::Color> tintColor();
  static void setTintColor(std::optional<platform::Color> colour);
  // The title font of every menu (none: bold system 16).
  static std::optional<platform::Font> titleFont();
  static void setTitleFont(std::optional<platform::Font> font);

  // Closes the menu shown at once, then shows a new one; watches the
  // orientation from the first show on.
  void showMenu(const std::shared_ptr<platform::View>& container, platform::Rect rect, const PopMenuItems& items);
  // Closes the menu shown at once and stops watching the orientation.
  void dismiss();
  void orientationWillChange() { dismiss(); }

  // The last menu shown, until the next show or dismissal.
  const std::shared_ptr<PopMenuView>& menuView() const { return menuView_; }
  bool isObserving() const { return orientationToken_.active(); }

 private:
  std::shared_ptr<PopMenuView> menuView_;
  platform::NotificationToken orientationToken_;
};

}  // namespace talvenor
