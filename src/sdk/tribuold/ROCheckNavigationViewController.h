// ROCheckNavigationViewController: the list of stored payment orders
// (ROCheckOrderList) as a full page below the navigation bar
// (ROBaseNavigationViewController). Asking for a repair leaves it open:
// the delegate hands the screen over to the repair's pay page (change),
// and the list then starts that page and closes (selfChangeOption).
//
// Make one with ROCheckNavigationViewController::initWithResult(orders),
// set the delegate, then show(); it owns itself while shown.
//
// Thread safety: main thread only.
#pragma once

#include "sdk/tribuold/ROBaseNavigationViewController.h"
#include "sdk/tribuold/ROCheckOrderList.h"

namespace talvenor {

class ROCheckNavigationViewController final : public ROBaseNavigationViewController, public ROCheckOrderList {
 public:
  static std::shared_ptr<ROCheckNavigationViewController> initWithResult(std::vector<ROPayOrderInfo> result);
  static std::shared_ptr<ROCheckNavigationViewController> lastShown();

  void init() override;
  void selfChangeOption(ROBaseNavigationViewController& other) override;

 protected:
  platform::ViewController& controller() override { return *this; }
  void repairAsked() override {}
};

}  // namespace talvenor
