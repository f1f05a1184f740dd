/*
 * Both pay-page controllers run their base class's steps and add the shared ROPayPage behaviour
 * around them. The web views are built once the base has made its view. Loading starts after the
 * base has shown the page, and for the navigation page also on a hand-over. The load is stopped
 * before the base closes. Each passes itself as a weak web-view delegate through shared_from_this,
 * so a shared pointer must already own it.
 */
#include "sdk/tribuold/ROPayDialogViewController.h"
#include "sdk/tribuold/ROPayNavigationViewController.h"

namespace talvenor {

// ---- Dialog ----

std::shared_ptr<ROPayDialogViewController> ROPayDialogViewController::lastShown() {
  return lastShownOfKind<ROPayDialogViewController>();
}

void ROPayDialogViewController::initWithNibName() {
  ROBaseDialogViewController::initWithNibName();
  buildWebViews(view(), fitOrientationFrame());
}

void ROPayDialogViewController::show() {
  ROBaseDialogViewController::show();
  loadPage(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
}

void ROPayDialogViewController::close() {
  stopPage();
  ROBaseDialogViewController::close();
}

void ROPayDialogViewController::updateSubviewOrientation() { tellPageOrientation(); }

// ---- Navigation page ----

std::shared_ptr<ROPayNavigationViewController> ROPayNavigationViewController::lastShown() {
  return lastShownOfKind<ROPayNavigationViewController>();
}

void ROPayNavigationViewController::init() {
  ROBaseNavigationViewController::init();
  const platform::Rect bounds = view()->frame();
  // The web views sit below the 44-point navigation bar and are 44 points shorter than the view; a
  // 320×480 view, for example, gives a frame of 320×436 at y 44.
  buildWebViews(view(), platform::Rect{0, 44, bounds.size.width, bounds.size.height - 44});
}

void ROPayNavigationViewController::show() {
  ROBaseNavigationViewController::show();
  loadPage(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
}

void ROPayNavigationViewController::otherChangeOption(ROBaseNavigationViewController&) {
  // The base hand-over has already shown the page, so only the load starts here and show() is not
  // repeated.
  loadPage(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
}

void ROPayNavigationViewController::close() {
  stopPage();
  ROBaseNavigationViewController::close();
}

}  // namespace talvenor
