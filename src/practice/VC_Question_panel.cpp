// The question screen's feedback panel on the root view and its moves
// around the keyboard. The panel is set up once, when the view loads, and
// takes an absolute resting frame at each appearance, so that coming back
// from the settings screen or a video leaves it where it was.
#include "shell/AppShellHost.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "practice/VC_Question.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {

// The panel's frame as drawn, before it is fitted to the screen.
Rect drawnPanelFrame() { return Rect(12, 80, 280, 300); }
constexpr double kKeyboardMoveSeconds = 0.5;
constexpr double kEditingMoveSeconds = 0.25;

bool isTallScreen() {
  const auto mode = platform::Screen::mainScreen().currentModeSize();
  return mode.width == 640 && mode.height == 1136;
}

}  // namespace

void VC_Question::installFeedbackPanel() {
  if (panelInstalled_) return;
  panelInstalled_ = true;
  if (auto root = AppShellHost::overlayHostView()) {
    root->addSubview(v_bgView);
    root->addSubview(v_feedBack);
  }
  std::weak_ptr<VC_Question> weak = self();
  v_feedBack->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->hiddenKeyBoard();
  }));
  auto center = platform::NotificationCenter::defaultCenter();
  keyboardShowToken_ = center->addObserver(platform::kKeyboardWillShowNotification, nullptr,
                                           [weak](const platform::Notification&) {
                                             if (auto screen = weak.lock()) screen->keyboardWillShow();
                                           });
  keyboardHideToken_ = center->addObserver(platform::kKeyboardWillHideNotification, nullptr,
                                           [weak](const platform::Notification&) {
                                             if (auto screen = weak.lock()) screen->keyboardWillHide();
                                           });
}

void VC_Question::bringFeedbackPanelToTheUser() {
  // While this screen is presented the root view has left the window, so a
  // panel on it could not be seen: like the confirmations, it then shows on
  // the screen's window (the root view fills the window, so its frames
  // hold there).
  auto window = isViewLoaded() ? view()->window() : nullptr;
  if (!window || v_feedBack->window() == window) return;
  window->addSubview(v_bgView);
  window->addSubview(v_feedBack);
}

Rect VC_Question::feedbackPanelFrame() {
  Rect frame = drawnPanelFrame();
  if (isTallScreen()) {
    frame.origin.y += 20;
  } else {
    frame.origin.y -= 30;
    frame.size.height -= 40;
  }
  return frame;
}

void VC_Question::movePanel(Rect frame, double duration) {
  auto panel = v_feedBack;
  platform::View::animateWithDuration(duration, [panel, frame] { panel->setFrame(frame); });
}

void VC_Question::keyboardWillShow() {
  Rect frame = v_feedBack->frame();
  frame.origin.y = isTallScreen() ? 20 : -30;
  movePanel(frame, kKeyboardMoveSeconds);
}

void VC_Question::keyboardWillHide() {
  Rect frame = v_feedBack->frame();
  frame.origin.y = feedBackViewFrameY_value;
  movePanel(frame, kKeyboardMoveSeconds);
}

void VC_Question::hiddenKeyBoard() { txt_feedContent->resignFirstResponder(); }

bool VC_Question::textViewShouldBeginEditing(platform::TextView&) {
  movePanel(Rect(12, TalvenorClient::getIOS7OriginY(0), 280, 300), kEditingMoveSeconds);
  return true;
}

void VC_Question::touchesBegan(const platform::TouchSet&, const platform::Event*) {
  movePanel(Rect(12, TalvenorClient::getIOS7OriginY(80), 280, 300), kEditingMoveSeconds);
  txt_feedContent->resignFirstResponder();
}

}  // namespace talvenor
