// The owner of the avatar screen. It either shows the screen in a window
// of its own over the screen bounds (the application's other on-screen
// windows moved one screen width aside at once, and back on close, the
// earlier key window made key again), or makes the screen for the caller
// to present. The picture and nickname reach the screen a moment later
// (0.01 s in its window, 0.1 s for a presented screen), once its view is
// up. Data and the upload's answer are passed on to the screen.
//
// Usage reports: "10653" when a screen is made; on closing the window
// "10659" when the screen has a nickname, else "10661".
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/timer.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/SetHeadImageViewController.h"

namespace talvenor {

class SetUserHeaderImageUiKit final : public std::enable_shared_from_this<SetUserHeaderImageUiKit> {
 public:
  static constexpr double kWindowPictureDelay = 0.01;
  static constexpr double kPresentedPictureDelay = 0.1;

  explicit SetUserHeaderImageUiKit(std::optional<std::string> appId);
  // Closes a window still shown.
  ~SetUserHeaderImageUiKit();
  SetUserHeaderImageUiKit(const SetUserHeaderImageUiKit&) = delete;
  SetUserHeaderImageUiKit& operator=(const SetUserHeaderImageUiKit&) = delete;

  // Shows the screen in the kit's window; NO without a picture or while a
  // window is shown. `delegate` is not retained.
  bool popSetHeadImageViewWnd(std::weak_ptr<setHeadImageDelegate> delegate, std::shared_ptr<platform::Image> image,
                              std::optional<std::string> fileName, std::optional<std::string> userNick);
  // A screen for the caller to present (replacing any earlier one); none
  // without a picture.
  std::shared_ptr<SetHeadImageViewController> getHeadImageViewController(
      std::weak_ptr<setHeadImageDelegate> delegate, std::shared_ptr<platform::Image> image,
      std::optional<std::string> fileName, std::optional<std::string> userNick);

  // Hands the timer's picture and nickname to the screen.
  void onTimerSetPic();
  // NO for none; otherwise the screen's answer (NO when it has none).
  bool setViewControllerData(const platform::DictionaryRef& data);
  bool setViewControllerResponse(const std::shared_ptr<APIResponse>& response);

  // Moves the other windows back, then closeWindow; drops a presented screen.
  void doClose();
  // Takes the window away and makes the earlier key window key again.
  void closeWindow();

  const std::shared_ptr<platform::Window>& window() const { return window_; }
  const std::vector<std::shared_ptr<platform::Window>>& windowsArray() const { return windowsArray_; }
  const std::shared_ptr<SetHeadImageViewController>& headImageViewController() const {
    return headImageViewController_;
  }
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
  const std::optional<std::string>& appId() const { return appId_; }

 private:
  std::shared_ptr<SetHeadImageViewController> makeScreen(std::weak_ptr<setHeadImageDelegate> delegate,
                                                         std::optional<std::string> fileName,
                                                         const std::optional<std::string>& userNick);
  void schedulePicture(double delay, std::shared_ptr<platform::Image> image,
                       const std::optional<std::string>& userNick);
  // The screen data and answers go to: the window's, else the presented one.
  std::shared_ptr<SetHeadImageViewController> shownScreen() const;

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::Window> keywindow_;
  std::shared_ptr<platform::Timer> timer_;
  std::vector<std::shared_ptr<platform::Window>> windowsArray_;
  std::shared_ptr<SetHeadImageViewController> headImageViewController_;
  std::optional<std::string> appId_;
};

}  // namespace talvenor
