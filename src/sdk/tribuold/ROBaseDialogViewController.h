// ROBaseDialogViewController: the window mechanics of the older Tribu
// client's floating dialogs: a rounded box laid directly on the key window
// over a touch blocker, a bouncing entrance and a fading exit, turned with
// the status bar (not while the keyboard shows). Subclasses fill the box
// (fitOrientationFrame) and updateSubviewOrientation.
//
// A shown dialog owns itself (ROSelfOwned) until its views have left the
// window.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/affine_transform.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "sdk/tribuold/ROSelfOwned.h"

namespace talvenor {

class ROBaseDialogViewController : public platform::ViewController,
                                   public ROSelfOwned<ROBaseDialogViewController> {
 public:
  // Makes a dialog of class T with its views built.
  template <typename T>
  static std::shared_ptr<T> create() {
    auto dialog = std::make_shared<T>();
    dialog->initWithNibName();
    return dialog;
  }

  ROBaseDialogViewController() = default;
  ~ROBaseDialogViewController() override;

  const std::shared_ptr<platform::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
  bool isShowingKeyboard() const { return showingKeyboard_; }
  int orientation() const { return orientation_; }

  // Builds the views, then sizeToFitOrientation(true).
  virtual void initWithNibName();
  // On the key window (the first window without one) over the blocker,
  // with the entrance animation and the observers.
  virtual void show();
  // The exit animation; the views leave the window when it stops.
  virtual void close();
  // The close button: closes without telling anyone.
  void cancel() { close(); }

  void viewAnimationShow();
  void bounce1AnimationStopped();
  void bounce2AnimationStopped();
  void viewAnimationHide();
  void removeSuperviewFrowWindow();

  // The rotation for the status bar's orientation now.
  platform::AffineTransform transformForOrientation() const;
  static bool IsDeviceIPad();
  void sizeToFitOrientation(bool transform);
  // The box's content rectangle.
  platform::Rect fitOrientationFrame() const;
  bool shouldRotateToOrientation(int orientation) const;
  void deviceOrientationDidChange();
  void keyboardWillShow() { showingKeyboard_ = true; }
  void keyboardWillHide() { showingKeyboard_ = false; }
  void addObservers();
  void removeObservers();
  // Called on each rotation; empty here.
  virtual void updateSubviewOrientation() {}

 private:
  std::shared_ptr<platform::View> backgroundView_;
  std::shared_ptr<platform::Button> cancelButton_;
  bool showingKeyboard_ = false;
  int orientation_ = 0;
  bool closing_ = false;
  platform::NotificationToken orientationObserver_;
  platform::NotificationToken keyboardShowObserver_;
  platform::NotificationToken keyboardHideObserver_;
};

// The window the older Tribu client's screens go on: the key window, or
// the application's first window without one.
std::shared_ptr<platform::Window> roPresentationWindow();
// The status bar's orientation as the platform's number (1 to 4).
int roStatusBarOrientation();
// The rotation for an orientation: −π for 2, π/2 for 3, 3π/2 for 4, none
// otherwise.
platform::AffineTransform roTransformForOrientation(int orientation);

}  // namespace talvenor
