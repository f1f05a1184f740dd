// ROCheckDialogViewController: the list of stored payment orders
// (ROCheckOrderList) in a floating dialog (ROBaseDialogViewController).
// Asking for a repair closes it at once; the delegate has meanwhile opened
// the pay page for the repair.
//
// Make one with ROCheckDialogViewController::make(), set result and
// delegate, then show(); it owns itself while shown.
//
// Thread safety: main thread only.
#pragma once

#include "sdk/tribuold/ROBaseDialogViewController.h"
#include "sdk/tribuold/ROCheckOrderList.h"

namespace talvenor {

class ROCheckDialogViewController final : public ROBaseDialogViewController, public ROCheckOrderList {
 public:
  static std::shared_ptr<ROCheckDialogViewController> make() { return create<ROCheckDialogViewController>(); }
  static std::shared_ptr<ROCheckDialogViewController> lastShown();

  void initWithNibName() override;

 protected:
  platform::ViewController& controller() override { return *this; }
  void repairAsked() override { close(); }
};

}  // namespace talvenor
