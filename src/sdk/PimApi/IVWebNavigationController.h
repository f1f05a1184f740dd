// The navigation controller of the SDK's web-view screens: every
// orientation, and the bar's background from the application's SDK
// resource dictionary ("iraveziSDKResource"."NavigationBar", a resource of
// the main bundle, or a path inside it when it names a ".bundle"), made
// stretchable at the bar's size. An entry that is no text or names no file
// leaves the bar as it is.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/navigation_controller.h"

namespace talvenor {

class IVWebNavigationController final : public platform::NavigationController {
 public:
  static constexpr unsigned kAllOrientations = 30;

  static std::shared_ptr<IVWebNavigationController> create(const std::shared_ptr<platform::ViewController>& root);

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return kAllOrientations; }
};

}  // namespace talvenor
