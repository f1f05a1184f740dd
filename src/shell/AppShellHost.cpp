/*
 * Gives the host interface its default user name and finds the host through the running
 * application's delegate.
 */
#include "shell/AppShellHost.h"

#include "platform/ui/application.h"

namespace talvenor {

const std::string& AppShellHost::userName() const {
  // A function-local static keeps the returned reference valid after the call.
  static const std::string none;
  return none;
}

std::shared_ptr<AppShellHost> AppShellHost::current() {
  return std::dynamic_pointer_cast<AppShellHost>(platform::Application::sharedApplication()->delegate());
}

std::shared_ptr<platform::View> AppShellHost::overlayHostView() {
  auto host = current();
  if (!host) return nullptr;
  auto controller = host->allControllController();
  return controller ? controller->view() : nullptr;
}

}  // namespace talvenor
