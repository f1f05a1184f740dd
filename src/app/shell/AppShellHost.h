// What the shared helpers need of the application delegate: the root
// controller whose view hosts the loading overlays. The application
// delegate implements this; the helpers find it through the running
// application's delegate, so they need no reference of their own.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view_controller.h"

namespace talvenor {

class AppShellHost {
 public:
  virtual ~AppShellHost() = default;
  // The controller whose view hosts loading overlays.
  virtual std::shared_ptr<platform::ViewController> allControllController() const = 0;

  // The running application's delegate when it is a host, else nullptr.
  static std::shared_ptr<AppShellHost> current();
  // The host controller's view, or nullptr without a host or controller.
  static std::shared_ptr<platform::View> overlayHostView();
};

}  // namespace talvenor
