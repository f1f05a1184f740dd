// The two-button dialog: a title strip, a content text and one or two
// buttons over a dimmed screen. A press tells the delegate which button
// (0 left, 1 right) and then removes the dialog. The dialog keeps its
// delegate alive until it is destroyed.
//
// The layout follows the natural sizes of the pictures
// "dialog_title_back.png", "dialog_center_back.png",
// "dialog_bottom_back.png" and "login_button{1,2,4}_back.png"; the content
// label grows with its text (at least 60 points).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/affine_transform.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

class STDialogView;

inline constexpr int kDialogLeftButtonTag = 4000;
inline constexpr int kDialogRightButtonTag = 4001;

class STDialogViewDelegate {
 public:
  virtual ~STDialogViewDelegate() = default;
  // `button` is 0 for the left button, 1 for the right one.
  virtual void dialogView(STDialogView& dialog, int button) = 0;
};

class STDialogView : public platform::View {
 public:
  // Use create(): the view must be owned by a shared_ptr to build itself.
  explicit STDialogView(platform::Rect frame) : View(frame) {}
  // Buttons are made only when leftTitle is not empty; rightTitle adds the
  // second one.
  static std::shared_ptr<STDialogView> create(platform::Rect frame, const std::string& title,
                                              const std::string& content, const std::string& leftTitle,
                                              const std::string& rightTitle);

  std::shared_ptr<STDialogViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<STDialogViewDelegate> delegate) { delegate_ = std::move(delegate); }

  std::shared_ptr<platform::View> myDialogView() const { return myDialogView_; }
  std::shared_ptr<platform::ImageView> titleView() const { return titleView_; }
  std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<platform::ImageView> bottomView() const { return bottomView_; }
  std::shared_ptr<platform::Label> myLabel() const { return myLabel_; }
  // Declared for screens; the buttons are found by their tags instead.
  std::shared_ptr<platform::Button> leftBtn() const { return leftBtn_; }
  std::shared_ptr<platform::Button> rightBtn() const { return rightBtn_; }

  // Tells the delegate the button's index (its tag minus 4000), then
  // removes the dialog from its parent.
  void btnPressed(platform::Button& button);
  // Turns the dialog for an interface orientation (see STProgressView).
  void setLayout(int orientation);

 private:
  void build(const std::string& title, const std::string& content, const std::string& leftTitle,
             const std::string& rightTitle);
  std::shared_ptr<platform::Button> makeButton(const std::string& picture, const std::string& title,
                                               platform::Color titleColor, int tag);

  std::shared_ptr<STDialogViewDelegate> delegate_;
  std::shared_ptr<platform::View> myDialogView_;
  std::shared_ptr<platform::ImageView> titleView_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::ImageView> bottomView_;
  std::shared_ptr<platform::Label> myLabel_;
  std::shared_ptr<platform::Button> leftBtn_;
  std::shared_ptr<platform::Button> rightBtn_;
};

}  // namespace talvenor
