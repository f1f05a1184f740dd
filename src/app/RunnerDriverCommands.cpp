/*
 * Runs the runner's driver commands. run compares the command with each known word and returns
 * none for any other, so the caller can try elsewhere. Each handler first checks its arguments,
 * returning wrongArgument with the matching usage text when they are bad. It then acts through a
 * fresh platform::Driver, the key window or the application object, and returns failed with a
 * reason when nothing could act. swipe and drag act on whatever view answers a hit test at the key
 * window's centre.
 */
#include "app/RunnerDriverCommands.h"

#include <climits>
#include <memory>
#include <vector>

#include "Tools/share/POAEncoding.h"
#include "Tools/share/StrictNumber.h"
#include "app/RunnerOlderHome.h"
#include "app/RunnerUsage.h"
#include "app/RunnerWords.h"
#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace talvenor {

namespace {

// Drags longer or faster than this, in points (a second), are mistakes.
constexpr double kLongestDrag = 100000;

// The point is half the window's bounds in its own coordinates; a 320 x 568 window is hit at (160,
// 284). Null when there is no key window or the hit test finds nothing.
std::shared_ptr<platform::View> viewAtScreenCentre() {
  auto window = platform::Application::sharedApplication()->keyWindow();
  if (!window) return nullptr;
  const platform::Rect bounds = window->bounds();
  return window->hitTest(platform::Point{bounds.size.width / 2, bounds.size.height / 2}, nullptr);
}

// Why nothing at the screen's centre can be swiped or dragged.
RunnerOutcome nothingAtTheCentre() {
  // Separates the two ways viewAtScreenCentre can return null.
  if (!platform::Application::sharedApplication()->keyWindow()) return RunnerOutcome::failed("no window shows");
  return RunnerOutcome::failed("no view at the screen's centre takes touches");
}

// The driver's answer, with its reason when it could not act.
RunnerOutcome acted(bool done, const platform::Driver& driver) {
  // The reason comes from the same driver that just tried the action.
  return RunnerOutcome::of(done, driver.failure());
}

// The front-most navigation stack that shows and can go back.
std::shared_ptr<platform::NavigationController> stackToPop(const std::shared_ptr<platform::ViewController>& from) {
  // Searches presented controllers first, then children from last to first, skipping any that are
  // not loaded, not visible or not in a window. Only then does it fall back to this controller. A
  // stack holding just its root is skipped because it has nothing to pop.
  if (!from) return nullptr;
  if (auto presented = from->presentedViewController()) {
    if (auto found = stackToPop(presented)) return found;
  }
  const auto& children = from->childViewControllers();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!(*it)->isViewLoaded() || !platform::ScreenDump::isVisible(*(*it)->view()) || !(*it)->view()->window()) {
      continue;
    }
    if (auto found = stackToPop(*it)) return found;
  }
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(from);
  if (stack && stack->viewControllers().size() > 1) return stack;
  return nullptr;
}

StrictReading<long long> tagOf(const std::string& word) {
  // Limiting tags to the int range makes the later static_cast<int> exact, so "3000000000" is
  // refused rather than wrapped.
  return readWholeNumber(word, "tag", INT_MIN, INT_MAX);
}

RunnerOutcome tapTag(const std::string& argument) {
  const auto tag = tagOf(argument);
  if (!tag.value) return RunnerOutcome::wrongArgument(tag.refusal, runner_usage::kTapTag);
  platform::Driver driver;
  return acted(driver.tapTag(static_cast<int>(*tag.value)), driver);
}

RunnerOutcome type(const std::string& argument) {
  // The first word is the tag and the rest is the text handed to typeText.
  const auto [word, text] = firstWordAndRest(argument);
  const auto tag = tagOf(word);
  if (!tag.value) return RunnerOutcome::wrongArgument(tag.refusal, runner_usage::kType);
  platform::Driver driver;
  auto input = driver.findByTag(static_cast<int>(*tag.value));
  if (!input) return RunnerOutcome::failed("no text input has tag " + word);
  return acted(driver.typeText(input, text), driver);
}

RunnerOutcome swipe(const std::string& argument) {
  platform::SwipeDirection direction;
  if (argument == "left") {
    direction = platform::kSwipeDirectionLeft;
  } else if (argument == "right") {
    direction = platform::kSwipeDirectionRight;
  } else if (argument == "up") {
    direction = platform::kSwipeDirectionUp;
  } else if (argument == "down") {
    direction = platform::kSwipeDirectionDown;
  } else {
    // Matching is exact, so "Left" is refused as not a direction.
    return RunnerOutcome::wrongArgument(
        argument.empty() ? "no direction given" : "\"" + argument + "\" is not a direction", runner_usage::kSwipe);
  }
  auto view = viewAtScreenCentre();
  if (!view) return nothingAtTheCentre();
  platform::Driver driver;
  return acted(driver.swipe(view, direction), driver);
}

// DX DY, and the release speed VX VY when both are given.
RunnerOutcome drag(const std::string& argument) {
  const std::vector<std::string> parts = words(argument);
  // Three words get the specific message about the speed; any other wrong count gets the general
  // one.
  if (parts.size() != 2 && parts.size() != 4) {
    return RunnerOutcome::wrongArgument(parts.size() == 3 ? "the release speed needs both VX and VY"
                                                          : "a drag takes two numbers, or four with the speed",
                                        runner_usage::kDrag);
  }
  static constexpr const char* kNames[] = {"DX", "DY", "VX", "VY"};
  // With two words the release speed stays (0, 0); "drag 40 -10" drags by (40, -10) with speed (0,
  // 0).
  double values[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Each value must lie within ±100000, and its name (DX, DY, VX or VY) goes into the refusal.
    const auto read = readNumber(parts[i], kNames[i], -kLongestDrag, kLongestDrag);
    if (!read.value) return RunnerOutcome::wrongArgument(read.refusal, runner_usage::kDrag);
    values[i] = *read.value;
  }
  auto view = viewAtScreenCentre();
  if (!view) return nothingAtTheCentre();
  platform::Driver driver;
  return acted(driver.drag(view, platform::Point{values[0], values[1]}, platform::Point{values[2], values[3]}), driver);
}

RunnerOutcome back() {
  // The older home gets the first chance; when it handles back, no navigation stack is touched.
  if (RunnerOlderHome::back()) return RunnerOutcome::done();
  auto window = platform::Application::sharedApplication()->keyWindow();
  if (!window) return RunnerOutcome::failed("no window shows");
  auto stack = stackToPop(window->rootViewController());
  if (!stack) return RunnerOutcome::failed("no screen on show can go back");
  // The pop is started animated, and done is returned without waiting for it to finish.
  stack->popViewControllerAnimated(true);
  return RunnerOutcome::done();
}

RunnerOutcome notify(const std::string& argument) {
  if (argument.empty()) return RunnerOutcome::wrongArgument("no payload given", runner_usage::kNotify);
  const platform::Value parsed = JSONCodecValue(argument);
  auto payload = parsed.asDictionary();
  // An absent value means the text did not parse; a parsed non-object such as [1] gets the second
  // message.
  if (!payload) {
    return RunnerOutcome::wrongArgument(
        parsed.isAbsent() ? "the payload is not JSON" : "the payload is not a JSON object", runner_usage::kNotify);
  }
  platform::Application::sharedApplication()->receiveRemoteNotification(payload);
  return RunnerOutcome::done();
}

RunnerOutcome openUrl(const std::string& argument, std::ostream& out) {
  const std::vector<std::string> parts = words(argument);
  if (parts.empty() || parts.size() > 2) {
    return RunnerOutcome::wrongArgument(parts.empty() ? "no URL given" : "too many words", runner_usage::kOpenUrl);
  }
  auto url = platform::URL::URLWithString(parts[0]);
  if (!url) return RunnerOutcome::wrongArgument("\"" + parts[0] + "\" is not a URL", runner_usage::kOpenUrl);
  // The source is empty when only the URL is given.
  const std::string source = parts.size() == 2 ? parts[1] : "";
  // Whether the application took the URL is printed, but the outcome is done either way.
  out << "  opened: "
      << (platform::Application::sharedApplication()->openURLFromApplication(*url, source) ? "YES" : "NO") << "\n";
  return RunnerOutcome::done();
}

RunnerOutcome pressAlertButton(const std::string& title) {
  if (title.empty()) return RunnerOutcome::wrongArgument("no button title given", runner_usage::kAlert);
  platform::Driver driver;
  return acted(driver.pressAlertButton(title), driver);
}

RunnerOutcome tapText(const std::string& text) {
  if (text.empty()) return RunnerOutcome::wrongArgument("no text given", runner_usage::kTap);
  platform::Driver driver;
  return acted(driver.tapText(text), driver);
}

}  // namespace

std::optional<RunnerOutcome> RunnerDriverCommands::run(const std::string& command, const std::string& argument,
                                                       std::ostream& out) {
  if (command == "tap") return tapText(argument);
  if (command == "tap-tag") return tapTag(argument);
  if (command == "type") return type(argument);
  if (command == "swipe") return swipe(argument);
  if (command == "drag") return drag(argument);
  if (command == "back") return back();
  if (command == "alert") return pressAlertButton(argument);
  if (command == "notify") return notify(argument);
  if (command == "open-url") return openUrl(argument, out);
  if (command == "end-movie") {
    platform::Driver driver;
    return acted(driver.endMoviePlayback(), driver);
  }
  // None here lets the caller treat the command as one this class does not know.
  return std::nullopt;
}

std::optional<int> RunnerDriverCommands::typedTag(const std::string& argument) {
  // Reads the tag the same way type does, but a refusal simply yields none with no message.
  const auto tag = tagOf(firstWordAndRest(argument).first);
  if (!tag.value) return std::nullopt;
  return static_cast<int>(*tag.value);
}

}  // namespace talvenor
