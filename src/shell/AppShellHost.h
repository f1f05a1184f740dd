// What the shared helpers and the screens need of the application
// delegate: the root controller whose view hosts the loading overlays, the
// bottom tab bar that full-screen screens hide, the tab container's page
// scroll view that they hold still, the bank id the tile menu leaves for
// the user's banks, the home tab's controller and switching the tab
// container's page, and what the settings tab reads: the temporary
// account's name and the last pushed feedback reply. The application delegate implements this; the
// helpers and screens find it through the running application's delegate,
// so they need no reference of their own and never name the delegate.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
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
  // The home tab's controller, or nullptr before the tabs exist.
  virtual std::shared_ptr<platform::ViewController> mainViewController() const = 0;
  // Shows tab `index` of the tab container (0 home, 1 user's banks,
  // 2 settings), telling the children they disappear and appear; nothing
  // before the tabs exist.
  virtual void changePageUseIndex(long index) = 0;
  // Marks tab `index` selected on the bottom tab bar; nothing before the
  // tabs exist.
  virtual void seleteTabIndex(long index) { (void)index; }
  // Shows the user's banks tab without telling the pages (a start with
  // banks); nothing before the tabs exist.
  virtual void changeTheFirstSelectedBtnToMyeBookColumn() {}
  // Puts tab `index`'s page back in place: its transform reset and the
  // cover over it (tag 2233) removed; nothing before the tabs exist.
  virtual void uncoverPage(long index) { (void)index; }
  // The bank id a menu leaves for the user's banks.
  virtual const std::string& str_examid() const = 0;
  virtual void setStr_examid(std::string id) = 0;

  // The settings tab's needs; a host without them answers nothing.
  // The name of the temporary account being registered in this run ("" when none).
  virtual const std::string& userName() const;
  // The last remote notification's payload, nil when none.
  virtual platform::DictionaryRef pushUserInfo() const { return nullptr; }
  virtual void setPushUserInfo(platform::DictionaryRef info) { (void)info; }
  // The reply record fetched for the last notification of a reply.
  virtual platform::Value pushUserInfoNew() const { return {}; }

  // The running application's delegate when it is a host, else nullptr.
  static std::shared_ptr<AppShellHost> current();
  // The host controller's view, or nullptr without a host or controller.
  static std::shared_ptr<platform::View> overlayHostView();
};

}  // namespace talvenor
