// ROWebDialogViewController: the older Tribu client's authorisation or
// widget page in a floating dialog (ROBaseDialogViewController with a web
// view in its box; ROWebPage reads the result). Clicked links go to the
// system browser (http and https only). After each load and rotation the
// page is told the orientation ("orientation" 90 on its body in landscape).
//
// Make one with ROBaseDialogViewController::create<ROWebDialogViewController>().
//
// Thread safety: main thread only.
#pragma once

#include "sdk/tribuold/ROBaseDialogViewController.h"
#include "sdk/tribuold/ROWebPage.h"

namespace talvenor {

class ROWebDialogViewController final : public ROBaseDialogViewController, public ROWebPage {
 public:
  static std::shared_ptr<ROWebDialogViewController> make() { return create<ROWebDialogViewController>(); }
  // The dialogs of this kind shown now.
  static std::shared_ptr<ROWebDialogViewController> lastShown();

  void initWithNibName() override;
  void show() override;
  void close() override;
  void updateSubviewOrientation() override;

 protected:
  platform::ViewController& controller() override { return *this; }
  void closePage() override { close(); }
  void handleClickedLink(const platform::URL& url) override { openInBrowser(url); }
  void pageDidFinish() override { updateSubviewOrientation(); }
};

}  // namespace talvenor
