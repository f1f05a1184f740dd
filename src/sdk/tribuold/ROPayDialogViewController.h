// ROPayDialogViewController: the Tribu pay page (ROPayPage) in a floating
// dialog (ROBaseDialogViewController with a web view in its box). After
// each load and rotation the page is told the orientation ("orientation"
// 90 on its body in landscape); a failed load closes it.
//
// Make one with ROPayDialogViewController::make(), set url, params and
// delegate, then show(); it owns itself while shown.
//
// Thread safety: main thread only.
#pragma once

#include "sdk/tribuold/ROBaseDialogViewController.h"
#include "sdk/tribuold/ROPayPage.h"

namespace talvenor {

class ROPayDialogViewController final : public ROBaseDialogViewController, public ROPayPage {
 public:
  static std::shared_ptr<ROPayDialogViewController> make() { return create<ROPayDialogViewController>(); }
  // The last one shown that still holds itself, or nullptr.
  static std::shared_ptr<ROPayDialogViewController> lastShown();

  void initWithNibName() override;
  void show() override;
  void close() override;
  void updateSubviewOrientation() override;

 protected:
  void closePage() override { close(); }
  bool closesAfterLoadFailure() const override { return true; }
  void pageDidFinish() override { updateSubviewOrientation(); }
};

}  // namespace talvenor
