// ROBaseNavigationViewController: the window mechanics of the older Tribu
// client's full pages: a page the size of the application frame with a
// navigation bar ("部落网-开放平台", a "返回" button that closes it), laid
// directly on the key window, sliding in from and back to an off-screen
// rectangle that depends on its orientation, turned when the status bar
// turns, and able to hand the screen over to another page (change) with a
// flip.
//
// A shown page owns itself (ROSelfOwned) until its view has left the
// window.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/affine_transform.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"
#include "sdk/tribuold/ROSelfOwned.h"

namespace talvenor {

class ROBaseNavigationViewController : public platform::ViewController,
                                       public ROSelfOwned<ROBaseNavigationViewController> {
 public:
  static constexpr const char* kTitle = "部落网-开放平台";
  static constexpr const char* kBackTitle = "返回";

  // Makes a page of class T with its views built.
  template <typename T>
  static std::shared_ptr<T> create() {
    auto page = std::make_shared<T>();
    page->init();
    return page;
  }

  ROBaseNavigationViewController() = default;
  ~ROBaseNavigationViewController() override;

  const std::shared_ptr<platform::NavigationBar>& navigationBar() const { return navigationBar_; }
  int orientation() const { return orientation_; }
  void setOrientation(int orientation) { orientation_ = orientation; }

  // Builds the view and the bar.
  virtual void init();
  virtual void show();
  // Slides out; the view leaves the window when that stops.
  virtual void close();
  void viewAnimationShow();
  void viewAnimationHide();
  void removeSuperviewFrowWindow();
  void addObservers();
  void removeObservers();
  platform::AffineTransform transformForOrientation() const;
  // Where the page slides from and back to.
  platform::Rect calcFrameBefore() const;
  // The application frame.
  platform::Rect calcFrameAfter() const;
  void deviceOrientationDidChange();

  // Hands the screen over to `other`: its view goes on the key window with
  // a flip, then selfChangeOption(other) runs.
  void change(const std::shared_ptr<ROBaseNavigationViewController>& other);
  // Hooks of the hand-over, empty here: on the handing-over page, and on
  // the new one with the handing-over page.
  virtual void selfChangeOption(ROBaseNavigationViewController& other) { (void)other; }
  virtual void otherChangeOption(ROBaseNavigationViewController& other) { (void)other; }

 private:
  std::shared_ptr<platform::NavigationBar> navigationBar_;
  std::unique_ptr<platform::NavigationItem> item_;
  int orientation_ = 0;
  bool closing_ = false;
  platform::NotificationToken orientationObserver_;
};

}  // namespace talvenor
