/*
 * Shows a Tribu web page full screen below the navigation bar. The web views are built in init and
 * the page loads in show, with the controller as the web view's delegate. close stops the page
 * before the base class closes. Clicked links outside the server's URL go to the system browser.
 */
#include "sdk/tribuold/ROWebNavigationViewController.h"

namespace talvenor {

std::shared_ptr<ROWebNavigationViewController> ROWebNavigationViewController::lastShown() {
  return lastShownOfKind<ROWebNavigationViewController>();
}

void ROWebNavigationViewController::init() {
  ROBaseNavigationViewController::init();
  const platform::Rect bounds = view()->frame();
  // The web view starts 44 points down and is 44 points shorter, filling the rest; a
  // 480-point-tall view gives a web view from y 44 with height 436.
  buildWebViews(view(), platform::Rect{0, 44, bounds.size.width, bounds.size.height - 44});
}

void ROWebNavigationViewController::show() {
  ROBaseNavigationViewController::show();
  // The controller passes itself, through the WebViewDelegate side of ROWebPage, as the delegate
  // the page load installs.
  loadPage(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
}

void ROWebNavigationViewController::close() {
  stopPage();
  ROBaseNavigationViewController::close();
}

void ROWebNavigationViewController::handleClickedLink(const platform::URL& url) {
  // rfind from position 0 matches only at the start, so this is a prefix test against the server
  // URL.
  if (url.absoluteString().rfind(serverURL(), 0) == 0) return;
  openInBrowser(url);
}

}  // namespace talvenor
