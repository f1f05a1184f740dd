/*
 * Fits the web page into the base dialog's lifecycle: views are built at init, the page loads on
 * show with the dialog as its web delegate, and loading stops before the dialog closes.
 */
#include "sdk/tribuold/ROWebDialogViewController.h"

namespace talvenor {

std::shared_ptr<ROWebDialogViewController> ROWebDialogViewController::lastShown() {
  return lastShownOfKind<ROWebDialogViewController>();
}

void ROWebDialogViewController::initWithNibName() {
  ROBaseDialogViewController::initWithNibName();
  buildWebViews(view(), fitOrientationFrame());
}

void ROWebDialogViewController::show() {
  ROBaseDialogViewController::show();
  loadPage(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
}

void ROWebDialogViewController::close() {
  stopPage();
  ROBaseDialogViewController::close();
}

void ROWebDialogViewController::updateSubviewOrientation() { tellPageOrientation(); }

}  // namespace talvenor
