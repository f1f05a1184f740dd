/*
 * Adds the base view behind the controller's other subviews at load and sizes it by
 * Unity::currentVersion().
 */
#include "shell/BaseViewController.h"

#include "shell/Unity.h"

namespace talvenor {

using platform::Rect;

void BaseViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const platform::Size size = view()->frame().size;
  baseView_ = platform::View::create(Rect(0, 0, size.width, size.height));
  view()->insertSubviewAtIndex(baseView_, 0);
  if (Unity::currentVersion() == 2) {
    // A 320×480 view gives a base view of 0, 20, 320, 460.
    baseView_->setFrame(Rect(0, 20, size.width, size.height - 20));
  } else {
    baseView_->setFrame(Rect(0, 0, size.width, size.height));
  }
}

}  // namespace talvenor
