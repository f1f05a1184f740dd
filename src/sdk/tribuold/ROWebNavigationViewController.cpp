#include "sdk/tribuold/ROWebNavigationViewController.h"

namespace talvenor {

std::shared_ptr<ROWebNavigationViewController> ROWebNavigationViewController::lastShown() {
  const auto& shown = shownControllers();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (auto page = std::dynamic_pointer_cast<ROWebNavigationViewController>(*it)) return page;
  }
  return nullptr;
}

void ROWebNavigationViewController::init() {
  ROBaseNavigationViewController::init();
  const platform::Rect bounds = view()->frame();
  buildWebViews(view(), platform::Rect{0, 44, bounds.size.width, bounds.size.height - 44});
}

void ROWebNavigationViewController::show() {
  ROBaseNavigationViewController::show();
  loadPage(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
}

void ROWebNavigationViewController::close() {
  stopPage();
  ROBaseNavigationViewController::close();
}

void ROWebNavigationViewController::handleClickedLink(const platform::URL& url) {
  if (url.absoluteString().rfind(serverURL(), 0) == 0) return;
  openInBrowser(url);
}

}  // namespace talvenor
