/*
 * Moves text focus through the window's first responder. The keyboard's show and hide
 * notifications are posted only when the keyboard actually appears or disappears. takeFocus shows
 * it only when nothing had focus, and a focus drop made during a transfer skips the hide.
 */
#include "platform/ui/keyboard.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

namespace {

// Set while the focus moves from one input to another: the keyboard stays.
bool transferring = false;

void post(const char* name, bool showing) {
  Rect shown = Keyboard::frame();
  // The hidden frame is the shown one moved down by its height, just off the bottom. On a 320x480
  // screen, shown is {{0, 264}, {320, 216}} and hidden is {{0, 480}, {320, 216}}.
  Rect hidden = shown.offsetBy(0, shown.height());
  auto info = Dictionary::make({
      {kKeyboardFrameBeginUserInfoKey, stringFromRect(showing ? hidden : shown)},
      {kKeyboardFrameEndUserInfoKey, stringFromRect(showing ? shown : hidden)},
      {kKeyboardAnimationDurationUserInfoKey, 0.25},
      {kKeyboardAnimationCurveUserInfoKey, 7},
  });
  NotificationCenter::defaultCenter()->postNotificationName(name, Value(), info);
}

}  // namespace

Rect Keyboard::frame() {
  Rect screen = Screen::mainScreen().bounds();
  return Rect(0, screen.height() - 216, screen.width(), 216);
}

bool Keyboard::hasFocus(const View& view) {
  auto window = view.window();
  return window && window->firstResponder().get() == &view;
}

bool Keyboard::takeFocus(View& view) {
  auto window = view.window();
  if (!window) return false;
  auto current = window->firstResponder();
  // Already focused: true, with no notifications.
  if (current.get() == &view) return true;
  bool keyboardUp = current != nullptr;
  if (current) {
    // The flag is up only during the resign, so a dropFocus it triggers clears the focus without
    // hiding the keyboard.
    transferring = true;
    bool resigned = current->resignFirstResponder();
    transferring = false;
    if (!resigned) return false;
  }
  // Focus is set before the show notifications, so observers already see the new first responder.
  window->setFirstResponder(std::static_pointer_cast<Responder>(view.shared_from_this()));
  if (!keyboardUp) {
    post(kKeyboardWillShowNotification, true);
    Application::sharedApplication()->setKeyboardShown(true);
    post(kKeyboardDidShowNotification, true);
  }
  return true;
}

void Keyboard::dropFocus(View& view) {
  auto window = view.window();
  if (!window || window->firstResponder().get() != &view) return;
  window->setFirstResponder(nullptr);
  // During a transfer the keyboard stays up, so no hide is posted.
  if (transferring) return;
  post(kKeyboardWillHideNotification, false);
  Application::sharedApplication()->setKeyboardShown(false);
  post(kKeyboardDidHideNotification, false);
}

}  // namespace talvenor::platform
