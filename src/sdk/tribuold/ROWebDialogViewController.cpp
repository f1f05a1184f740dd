#include "sdk/tribuold/ROWebDialogViewController.h"

namespace talvenor {

std::shared_ptr<ROWebDialogViewController> ROWebDialogViewController::lastShown() {
  const auto& shown = shownControllers();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (auto dialog = std::dynamic_pointer_cast<ROWebDialogViewController>(*it)) return dialog;
  }
  return nullptr;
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

void ROWebDialogViewController::updateSubviewOrientation() {
  const int orientation = roStatusBarOrientation();
  webView()->stringByEvaluatingJavaScriptFromString(orientation == 3 || orientation == 4
                                                        ? "document.body.setAttribute('orientation', 90);"
                                                        : "document.body.removeAttribute('orientation');");
}

}  // namespace talvenor
