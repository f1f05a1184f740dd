// ROPayNavigationViewController: the Tribu pay page (ROPayPage) as a full
// page below the navigation bar (ROBaseNavigationViewController). It
// starts loading when shown, or when an order list hands the screen over
// to it (otherChangeOption); a failed load is reported and the page stays.
//
// Make one with ROPayNavigationViewController::make(), set url, params and
// delegate, then show() or hand over to it; it owns itself while shown.
//
// Thread safety: main thread only.
#pragma once

#include "sdk/tribuold/ROBaseNavigationViewController.h"
#include "sdk/tribuold/ROPayPage.h"

namespace talvenor {

class ROPayNavigationViewController final : public ROBaseNavigationViewController, public ROPayPage {
 public:
  static std::shared_ptr<ROPayNavigationViewController> make() { return create<ROPayNavigationViewController>(); }
  static std::shared_ptr<ROPayNavigationViewController> lastShown();

  void init() override;
  void show() override;
  void close() override;
  // The hand-over already put the page on the window: only the load starts.
  void otherChangeOption(ROBaseNavigationViewController& other) override;

 protected:
  void closePage() override { close(); }
  bool closesAfterLoadFailure() const override { return false; }
};

}  // namespace talvenor
