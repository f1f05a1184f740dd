// The heads-up view, in two kinds. Kind 0 (wait) dims the screen and spins
// until its creator removes it; kind 1 (alert) shows a message on a
// stretchable panel picture and removes itself after 1 second or at the
// first tap. Nothing is laid out until the text is shown, 0.01 s after
// show().
//
// The panel picture is "dialog_back.png"; its natural size drives the
// layout: the panel is the picture's width and at least its height, and
// its centre lies 30 points below the view's middle.
//
// Thread safety: main thread only, except type(), which may be read from
// any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/graphics/affine_transform.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view.h"

namespace talvenor {

enum STProgressViewType : int {
  STProgressViewTypeWait = 0,
  STProgressViewTypeAlert = 1,
};

class STProgressView : public platform::View {
 public:
  // Use create(): the view must be owned by a shared_ptr to build itself.
  STProgressView(platform::Rect frame, int type);
  ~STProgressView() override;
  static std::shared_ptr<STProgressView> create(platform::Rect frame, int type);

  int type() const { return type_.load(); }
  void setType(int type) { type_.store(type); }
  std::shared_ptr<platform::ImageView> myImageView() const { return myImageView_; }
  std::shared_ptr<platform::Label> myLabel() const { return myLabel_; }
  std::shared_ptr<platform::ActivityIndicatorView> indicator() const { return indicator_; }

  // Shows the text 0.01 s from now (showtext).
  void show(const std::string& text);
  // Lays the view out for the text and shows it (see the file comment).
  void showtext(const std::string& text);
  // Stops the spinner, hides the view and takes it off its parent.
  void hide();
  void singleTap() { hide(); }

  // Turns the picture and the label for an interface orientation.
  void setLayout(int orientation);
  // The rotation for an orientation: 2 gives -pi, 3 pi/2, 4 3pi/2, any
  // other value the identity.
  static platform::AffineTransform getOrientation(int orientation);

 private:
  void build();

  std::atomic<int> type_;
  std::shared_ptr<platform::ImageView> myImageView_;
  std::shared_ptr<platform::Label> myLabel_;
  std::shared_ptr<platform::ActivityIndicatorView> indicator_;
};

}  // namespace talvenor
