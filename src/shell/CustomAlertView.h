// The picture-skinned alert: a title, a message, a confirm button and an
// optional cancel button on a panel centred over a dimmed screen. Presses
// go to the delegate, which tells its alerts apart by their tags and
// removes the alert itself, with its own animation.
//
// Callers create it, set the delegate and a tag, call
// showMessageWithTittle and add it to their own view.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace talvenor {

class CustomAlertView;

class CustomAlertViewDelegate {
 public:
  virtual ~CustomAlertViewDelegate() = default;
  virtual void btn_Sure_Clicked(platform::Button& button, CustomAlertView& alert) = 0;
  virtual void btn_Cancel_Clicked(platform::Button& button, CustomAlertView& alert) = 0;
};

class CustomAlertView : public platform::View {
 public:
  explicit CustomAlertView(platform::Rect frame = {}) : View(frame) {}
  static std::shared_ptr<CustomAlertView> create(platform::Rect frame = {}) {
    return std::make_shared<CustomAlertView>(frame);
  }

  // Not held: the delegate must outlive the alert.
  std::shared_ptr<CustomAlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomAlertViewDelegate>& delegate) { delegate_ = delegate; }
  // Declared for screens; never set.
  std::shared_ptr<platform::Button> sureButton() const { return nullptr; }
  std::shared_ptr<platform::Button> cancleButton() const { return nullptr; }

  // Fills the alert: the frame becomes the full 568-point screen, the
  // panel (288 wide, 133 high plus the message's height) is centred in 548
  // or 480 points by the screen's height. Without a cancel title the
  // confirm button is one wide button.
  void showMessageWithTittle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                             const std::string& sureTitle, const std::optional<std::string>& cancelTitle);

  void btn_sureClicked(platform::Button& button);
  void btn_cancleClicked(platform::Button& button);

 private:
  std::weak_ptr<CustomAlertViewDelegate> delegate_;
};

}  // namespace talvenor
