// What the shared helpers and the screens need of the application
// delegate: the root controller whose view hosts the loading overlays, the
// bottom tab bar that full-screen screens hide, the tab container's page
// scroll view that they hold still, and the bank id the tile menu leaves
// for the user's banks. The application delegate implements this; the
// helpers and screens find it through the running application's delegate,
// so they need no reference of their own and never name the delegate.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class AppShellHost {
 public:
  virtual ~AppShellHost() = default;
  // The controller whose view hosts loading overlays.
  virtual std::shared_ptr<platform::ViewController> allControllController() const = 0;
  // The bottom tab bar, or nullptr before the tabs exist.
  virtual std::shared_ptr<platform::View> myCustomTabBar() const = 0;
  // The tab container's page scroll view, or nullptr before the tabs exist.
  virtual std::shared_ptr<platform::ScrollView> pageScrollView() const = 0;
  // The bank id a menu leaves for the user's banks.
  virtual const std::string& str_examid() const = 0;
  virtual void setStr_examid(std::string id) = 0;

  // The running application's delegate when it is a host, else nullptr.
  static std::shared_ptr<AppShellHost> current();
  // The host controller's view, or nullptr without a host or controller.
  static std::shared_ptr<platform::View> overlayHostView();
};

}  // namespace talvenor
