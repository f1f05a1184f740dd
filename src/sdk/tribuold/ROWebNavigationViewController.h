// ROWebNavigationViewController: the older Tribu client's authorisation or
// widget page as a full page (ROBaseNavigationViewController with a web
// view below its bar; ROWebPage reads the result). A clicked link inside
// the server's own URL space is neither loaded nor opened; any other goes
// to the system browser (http and https only). Handing over to another
// page tells that page (otherChangeOption).
//
// Make one with ROBaseNavigationViewController::create<ROWebNavigationViewController>().
//
// Thread safety: main thread only.
#pragma once

#include "sdk/tribuold/ROBaseNavigationViewController.h"
#include "sdk/tribuold/ROWebPage.h"

namespace talvenor {

class ROWebNavigationViewController final : public ROBaseNavigationViewController, public ROWebPage {
 public:
  static std::shared_ptr<ROWebNavigationViewController> make() { return create<ROWebNavigationViewController>(); }
  static std::shared_ptr<ROWebNavigationViewController> lastShown();

  void init() override;
  void show() override;
  void close() override;
  void selfChangeOption(ROBaseNavigationViewController& other) override { other.otherChangeOption(*this); }

 protected:
  platform::ViewController& controller() override { return *this; }
  void closePage() override { close(); }
  void handleClickedLink(const platform::URL& url) override;
};

}  // namespace talvenor
