/*
 * Implements the menu items, the overlay that closes menus on a tap, and the shared facade. An
 * item runs its action on the main thread while holding its target alive. The facade keeps the
 * PopMenuView it showed last, closes it before showing another or on dismiss, and watches the
 * status-bar orientation from its first show until dismiss. The tint and the title font live in
 * one process-wide settings record, which PopMenuView reads each time it builds rows or draws.
 */
#include "ui/PopMenu.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/thread.h"
#include "platform/ui/application.h"
#include "platform/ui/touch.h"

namespace talvenor {

// ---- PopMenuItem ----

PopMenuItem::PopMenuItem(std::string title, std::shared_ptr<platform::Image> image, std::weak_ptr<void> target,
                         Action action)
    : image(std::move(image)), title(std::move(title)), target(std::move(target)), action(std::move(action)) {}

std::shared_ptr<PopMenuItem> PopMenuItem::menuItem(std::string title, std::shared_ptr<platform::Image> image,
                                                   std::weak_ptr<void> target, Action action) {
  return std::make_shared<PopMenuItem>(std::move(title), std::move(image), std::move(target), std::move(action));
}

// The row builder gives only enabled items a button, so an item with an expired target or no
// action is shown but cannot be chosen.
bool PopMenuItem::enabled() const { return !target.expired() && static_cast<bool>(action); }

void PopMenuItem::performAction() {
  // Holding the target keeps it alive until the action has run.
  auto receiver = target.lock();
  if (!receiver || !action) return;
  // shared_from_this requires the item to be owned by a shared_ptr, as menuItem makes it; the
  // captured copies keep the item and the target alive while the call waits.
  auto self = std::static_pointer_cast<PopMenuItem>(shared_from_this());
  platform::performOnMainThread([self, receiver] { self->action(*self); }, true);
}

std::string PopMenuItem::description() const {
  char address[32];
  // The %p text fits the 32-byte buffer; snprintf truncates anything longer.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + className() + " #" + address + " " + title + ">";
}

// ---- PopMenuOverlay ----

PopMenuOverlay::PopMenuOverlay(platform::Rect frame) : View(frame) {
  setBackgroundColor(platform::Color::clearColor());
  setOpaque(false);
}

void PopMenuOverlay::touchesEnded(const platform::TouchSet& touches, const platform::Event* event) {
  (void)event;
  // The empty check keeps front() from being read on an empty set, and only the first touch is
  // examined.
  if (touches.empty() || touches.front()->view().get() != this) return;
  // Copied: dismissing takes the menus off this overlay.
  const auto menus = subviews();
  for (const auto& subview : menus) {
    if (auto menu = std::dynamic_pointer_cast<PopMenuView>(subview)) menu->dismissMenu(true);
  }
}

// ---- PopMenu ----

namespace {

struct ClassSettings {
  std::optional<platform::Color> tint;
  std::optional<platform::Font> titleFont;
};

ClassSettings& classSettings() {
  // A function-local static, made on first use and shared by every menu; a change shows on the
  // next build or draw.
  static ClassSettings settings;
  return settings;
}

}  // namespace

PopMenu& PopMenu::sharedMenu() {
  static std::once_flag once;
  static PopMenu* menu = nullptr;
  // Made once and kept for the life of the process.
  std::call_once(once, [] { menu = new PopMenu(); });
  return *menu;
}

PopMenu::~PopMenu() = default;

std::optional<platform::Color> PopMenu::tintColor() { return classSettings().tint; }
void PopMenu::setTintColor(std::optional<platform::Color> colour) { classSettings().tint = colour; }
std::optional<platform::Font> PopMenu::titleFont() { return classSettings().titleFont; }
void PopMenu::setTitleFont(std::optional<platform::Font> font) { classSettings().titleFont = std::move(font); }

void PopMenu::showMenu(const std::shared_ptr<platform::View>& container, platform::Rect rect,
                       const PopMenuItems& items) {
  // The previous menu goes without animation, so two menus are never on screen together.
  if (menuView_) {
    menuView_->dismissMenu(false);
    menuView_.reset();
  }
  // The observer is added only when none is active, so repeated shows register it once; dismiss
  // resets the token, and the next show adds the observer again.
  if (!orientationToken_.active()) {
    orientationToken_ = platform::NotificationCenter::defaultCenter()->addObserver(
        platform::kApplicationWillChangeStatusBarOrientationNotification, nullptr,
        [this](const platform::Notification&) { orientationWillChange(); });
  }
  menuView_ = PopMenuView::create();
  menuView_->showMenuInView(container, rect, items);
}

void PopMenu::dismiss() {
  if (menuView_) {
    menuView_->dismissMenu(false);
    menuView_.reset();
  }
  orientationToken_.reset();
}

}  // namespace talvenor
