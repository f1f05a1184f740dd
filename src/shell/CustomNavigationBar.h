// The picture-backed title bar of the screens that do not use the
// platform's navigation bar: a background picture, a title, optional left
// and right buttons (a picture or a title each; a picture wins) reported to
// a delegate, and a separator line at the bottom.
//
// Tags: a picture button's tap area is 1001 (left) or 1002 (right); a
// title button is 2001 (left) or 2002 (right).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace talvenor {

class CustomNavigationBarDelegate {
 public:
  virtual ~CustomNavigationBarDelegate() = default;
  // Both optional: a delegate that does not override one ignores the press.
  virtual void leftBtnPressed(platform::Button& button) { (void)button; }
  virtual void rightBtnPressed(platform::Button& button) { (void)button; }
};

class CustomNavigationBar : public platform::View {
 public:
  // Use create(): the view must be owned by a shared_ptr to build itself.
  explicit CustomNavigationBar(platform::Rect frame) : View(frame) {}
  // Empty texts mean "not given".
  static std::shared_ptr<CustomNavigationBar> create(platform::Rect frame, const std::string& bgImage,
                                                     const std::string& title, const std::string& leftImage,
                                                     const std::string& rightImage, const std::string& leftTitle,
                                                     const std::string& rightTitle);

  // Not held: the delegate must outlive the bar or be reset.
  std::shared_ptr<CustomNavigationBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomNavigationBarDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<platform::Button> leftBtn() const { return leftBtn_; }
  std::shared_ptr<platform::Button> rightBtn() const { return rightBtn_; }

  // Takes the current leftBtn and rightBtn off the bar and makes new ones.
  void updateLeftBtn(const std::string& leftTitle, const std::string& leftImage, const std::string& rightTitle,
                     const std::string& rightImage);

  void leftBtnPressed(platform::Button& button);
  void rightBtnPressed(platform::Button& button);

 private:
  void build(const std::string& bgImage, const std::string& title);
  // A button showing the picture, pressed: its "_h" variant.
  std::shared_ptr<platform::Button> pictureButton(platform::Rect frame, const std::string& picture);
  // A transparent button that reports presses on one side.
  std::shared_ptr<platform::Button> tapButton(platform::Rect frame, int tag, bool left);

  std::weak_ptr<CustomNavigationBarDelegate> delegate_;
  std::shared_ptr<platform::Button> leftBtn_;
  std::shared_ptr<platform::Button> rightBtn_;
};

}  // namespace talvenor
