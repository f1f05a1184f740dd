/*
 * Shows the avatar screen either in a window of its own or as a screen handed back to the caller,
 * then delivers the picture and nickname to it through a one-shot timer. Showing in a window saves
 * the key window and the windows already off screen, slides the other windows aside at once and
 * records the kit's own window in windowsArray_. On closing, that same list is passed back to the
 * slide so those windows stay put. shownScreen is the single place that decides which screen
 * receives the timer's payload, data and answers.
 */
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"

#include "platform/foundation/collections.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

constexpr double kNormalWindowLevel = 0;

// Sends one usage report carrying the action code and the kit's app id.
void report(const char* action, const std::optional<std::string>& appId) {
  IVDataReport::reportData(false, platform::Value(action), appId, std::nullopt);
}

}  // namespace

SetUserHeaderImageUiKit::SetUserHeaderImageUiKit(std::optional<std::string> appId) : appId_(std::move(appId)) {}

// closeWindow returns at once when no window is shown, so the timer of a presented screen is only
// cancelled by the second step.
SetUserHeaderImageUiKit::~SetUserHeaderImageUiKit() {
  closeWindow();
  if (timer_) timer_->invalidate();
}

// ---- Showing ---------------------------------------------------------------------

bool SetUserHeaderImageUiKit::popSetHeadImageViewWnd(std::weak_ptr<setHeadImageDelegate> delegate,
                                                     std::shared_ptr<platform::Image> image,
                                                     std::optional<std::string> fileName,
                                                     std::optional<std::string> userNick) {
  // A presented screen does not block this call; only a window already shown does.
  if (!image || window_) return false;
  // The key window is saved before the kit's window becomes key, so closeWindow can make it key
  // again.
  keywindow_ = platform::Application::sharedApplication()->keyWindow();
  // Captured before the slide so that windows already off screen are passed to it as ones to leave
  // alone, and are not pulled in on close.
  windowsArray_ = TcApiTool::windowsEntirelyOffScreen();
  TcApiTool::MoveAllWindowOutOfScreen(windowsArray_, false);

  // Created after the slide, so the kit's window itself is not moved out.
  window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
  window_->setWindowLevel(kNormalWindowLevel);
  window_->makeKeyAndVisible();
  window_->setRootViewController(makeScreen(std::move(delegate), std::move(fileName), userNick));
  // Added so that the slide back in doClose leaves the kit's window where it is.
  windowsArray_.push_back(window_);
  report("10653", appId_);
  schedulePicture(kWindowPictureDelay, std::move(image), userNick);
  return true;
}

std::shared_ptr<SetHeadImageViewController> SetUserHeaderImageUiKit::getHeadImageViewController(
    std::weak_ptr<setHeadImageDelegate> delegate, std::shared_ptr<platform::Image> image,
    std::optional<std::string> fileName, std::optional<std::string> userNick) {
  // While a window is shown, shownScreen prefers the window's screen, so this screen's picture,
  // data and answers go there instead.
  if (!image) return nullptr;
  headImageViewController_ = makeScreen(std::move(delegate), std::move(fileName), userNick);
  report("10653", appId_);
  schedulePicture(kPresentedPictureDelay, std::move(image), userNick);
  return headImageViewController_;
}

std::shared_ptr<SetHeadImageViewController> SetUserHeaderImageUiKit::makeScreen(
    std::weak_ptr<setHeadImageDelegate> delegate, std::optional<std::string> fileName,
    const std::optional<std::string>& userNick) {
  auto screen = std::make_shared<SetHeadImageViewController>(std::move(fileName), std::move(delegate), appId_);
  // The nickname is set at once here and again when the timer fires.
  if (userNick) screen->setNick(*userNick);
  return screen;
}

void SetUserHeaderImageUiKit::schedulePicture(double delay, std::shared_ptr<platform::Image> image,
                                              const std::optional<std::string>& userNick) {
  auto data = platform::Dictionary::make();
  // The picture is boxed as a plain object in the timer's user info and unboxed by type in
  // onTimerSetPic.
  data->setObject(platform::Value(std::static_pointer_cast<platform::Object>(image)),
                  SetHeadImageViewController::kImageKey);
  if (userNick) data->setObject(*userNick, SetHeadImageViewController::kNickKey);
  // Cancelling the earlier timer means only the latest picture and nickname are ever delivered.
  if (timer_) timer_->invalidate();
  // The weak capture keeps the timer from holding the kit alive. weak_from_this is empty unless
  // the kit is owned by a shared_ptr, and then the picture never arrives.
  std::weak_ptr<SetUserHeaderImageUiKit> weakSelf = weak_from_this();
  timer_ = platform::Timer::scheduledTimer(
      delay, false,
      [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock()) self->onTimerSetPic();
      },
      platform::Value(data));
}

void SetUserHeaderImageUiKit::onTimerSetPic() {
  if (!timer_) return;
  // The payload is read back from the timer rather than kept in a field, so it is always the one
  // from the latest schedulePicture.
  const platform::DictionaryRef data = timer_->userInfo().asDictionary();
  // Without a screen the timer stays referenced and nothing happens.
  auto screen = shownScreen();
  if (!screen) return;
  if (data) {
    // Each entry is applied only when it has the expected type; a missing nickname leaves the one
    // set in makeScreen.
    if (const std::string* nick = data->objectForKey(SetHeadImageViewController::kNickKey).asString()) {
      screen->setNick(*nick);
    }
    if (auto picture = data->objectForKey(SetHeadImageViewController::kImageKey).asObjectOf<platform::Image>()) {
      screen->setImage(picture);
    }
  }
  // Clearing the timer marks the payload as delivered; timer() is then null.
  timer_ = nullptr;
}

std::shared_ptr<SetHeadImageViewController> SetUserHeaderImageUiKit::shownScreen() const {
  if (window_) {
    // A window whose root is not this kind of screen falls through to the presented screen.
    if (auto screen = std::dynamic_pointer_cast<SetHeadImageViewController>(window_->rootViewController())) {
      return screen;
    }
  }
  return headImageViewController_;
}

// ---- Data and answers ------------------------------------------------------------

bool SetUserHeaderImageUiKit::setViewControllerData(const platform::DictionaryRef& data) {
  if (!data) return false;
  auto screen = shownScreen();
  // A screen that answers none counts as NO.
  return screen ? screen->setViewControllerData(data).value_or(false) : false;
}

bool SetUserHeaderImageUiKit::setViewControllerResponse(const std::shared_ptr<APIResponse>& response) {
  if (!response) return false;
  auto screen = shownScreen();
  return screen ? screen->setViewControllerResponse(response).value_or(false) : false;
}

// ---- Closing ---------------------------------------------------------------------

void SetUserHeaderImageUiKit::doClose() {
  if (window_) {
    // This must run before closeWindow, which clears windowsArray_; closeWindow alone leaves the
    // other windows off screen.
    TcApiTool::MoveAllWindowIntoScreen(windowsArray_, false);
    windowsArray_.clear();
    closeWindow();
  }
  headImageViewController_ = nullptr;
}

void SetUserHeaderImageUiKit::closeWindow() {
  if (!window_) return;
  // Keep the window and its screen alive while they go.
  const std::shared_ptr<platform::Window> window = window_;
  if (auto screen = std::dynamic_pointer_cast<SetHeadImageViewController>(window->rootViewController())) {
    // The report is chosen by the nickname the screen holds at closing time.
    report(screen->nick() ? "10659" : "10661", appId_);
  }
  window->setRootViewController(nullptr);
  window->setHidden(true);
  // When no key window was saved, no window is made key.
  if (keywindow_) keywindow_->makeKeyWindow();
  keywindow_ = nullptr;
  window_ = nullptr;
  // A picture still pending is dropped with the window.
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  windowsArray_.clear();
}

}  // namespace talvenor
