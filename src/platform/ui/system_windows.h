// The windows the system itself shows over the application's windows: the
// keyboard's text-effects window and the alerts' overlay window. They are
// named as on the phone, so their descriptions begin "<UITextEffectsWindow"
// and "<_UIAlertOverlayWindow", which is how code that walks the
// application's windows tells them from its own.
//
// The application makes and shows them (Application::setKeyboardShown and
// its alert record); they never become the key window.
//
// Thread safety: main thread only.
#pragma once

#include "platform/ui/window.h"

namespace talvenor::platform {

class TextEffectsWindow final : public Window {
 public:
  static constexpr double kLevel = 10;  // above normal windows, below alerts
  using Window::Window;
  std::string className() const override { return "UITextEffectsWindow"; }
};

class AlertOverlayWindow final : public Window {
 public:
  static constexpr double kLevel = 2000;  // the alert level
  using Window::Window;
  std::string className() const override { return "_UIAlertOverlayWindow"; }
};

}  // namespace talvenor::platform
