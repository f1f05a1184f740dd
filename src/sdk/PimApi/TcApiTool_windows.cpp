// The window slides of the SDK's screens.
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

using WindowList = std::vector<std::shared_ptr<platform::Window>>;

// Windows the system shows over the application's, told by their
// descriptions as the phone names them; they stay where they are.
bool isSystemWindow(const platform::Window& window) {
  // Matched as prefixes of the description text, so a window of any other class is moved.
  static constexpr std::array<std::string_view, 3> kSystemPrefixes = {
      "<UITextEffectsWindow", "<_UIAlertNormalizingOverlayWindow", "<_UIAlertOverlayWindow"};
  const std::string description = window.description();
  return std::any_of(kSystemPrefixes.begin(), kSystemPrefixes.end(),
                     [&](std::string_view prefix) { return description.starts_with(prefix); });
}

// A positive dx slides right and a negative dx slides back left, each by the distance given.
void moveWindows(const WindowList& leaveAlone, bool animation, double dx) {
  for (const auto& window : platform::Application::sharedApplication()->windows()) {
    if (isSystemWindow(*window)) continue;
    // The windows to leave alone are matched by pointer identity, not by frame.
    if (std::find(leaveAlone.begin(), leaveAlone.end(), window) != leaveAlone.end()) continue;
    // Only x changes; the frame's size and y are kept.
    const platform::Rect moved = window->frame().offsetBy(dx, 0);
    if (animation) {
      TcApiTool::MoveWindowAnimation(window, std::nullopt, moved, TcApiTool::kWindowMoveDuration, std::nullopt,
                                     nullptr);
    } else {
      window->setFrame(moved);
    }
  }
}

// Read on each slide, so the out and back slides use the width current at each call.
double screenWidth() { return platform::Screen::mainScreen().bounds().width(); }

bool isEntirelyOffScreen(const platform::Window& window) {
  const platform::Rect screen = platform::Screen::mainScreen().bounds();
  const platform::Rect frame = window.frame();
  const std::array<platform::Point, 4> corners = {platform::Point{frame.minX(), frame.minY()},
                                                   platform::Point{frame.maxX(), frame.minY()},
                                                   platform::Point{frame.minX(), frame.maxY()},
                                                   platform::Point{frame.maxX(), frame.maxY()}};
  // A window counts as off screen only when none of its four corners is inside the screen bounds;
  // a window overlapping the screen with no corner on it still counts.
  return std::none_of(corners.begin(), corners.end(),
                      [&](const platform::Point& corner) { return screen.containsPoint(corner); });
}

}  // namespace

// Checks every application window, system ones included, so the result is only useful as a list of
// windows to leave alone.
WindowList TcApiTool::windowsEntirelyOffScreen() {
  WindowList offScreen;
  for (const auto& window : platform::Application::sharedApplication()->windows()) {
    if (isEntirelyOffScreen(*window)) offScreen.push_back(window);
  }
  return offScreen;
}

void TcApiTool::MoveAllWindowOutOfScreen(const WindowList& leaveAlone, bool animation) {
  moveWindows(leaveAlone, animation, screenWidth());
}

void TcApiTool::MoveAllWindowIntoScreen(const WindowList& leaveAlone, bool animation) {
  moveWindows(leaveAlone, animation, -screenWidth());
}

void TcApiTool::MoveWindowAnimation(const std::shared_ptr<platform::Window>& window,
                                    const std::optional<std::string>& animationId, platform::Rect rect,
                                    double timeInterVal, const std::optional<std::string>& name, void* context) {
  platform::View::beginAnimations(name.value_or(""), context);
  platform::View::setAnimationDuration(timeInterVal);
  // With an id given, the animation block is opened and committed but nothing moves.
  if (!animationId) window->setFrame(rect);
  platform::View::commitAnimations();
}

std::shared_ptr<platform::ViewController> TcApiTool::topViewController(
    const std::shared_ptr<platform::ViewController>&) {
  return nullptr;
}

}  // namespace talvenor
