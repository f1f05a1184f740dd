/*
 * Holds at most one web-view kit and either reopens it for a new page or replaces it with a fresh
 * kit whose controller the caller presents.
 */
#include "sdk/PimApi/IVUiKit.h"

namespace talvenor {

bool IVUiKit::popWebViewWnd(const std::string& url, const std::string& webTitle,
                            std::weak_ptr<IVWebViewKitDelegate> delegate) {
  if (webViewKit_) return webViewKit_->openWithUrl(url, webTitle, std::move(delegate));
  webViewKit_ = std::make_shared<IVWebViewKit>(url, webTitle, std::move(delegate));
  return webViewKit_->open();
}

std::shared_ptr<IVWebViewController> IVUiKit::getWebViewController(const std::string& url,
                                                                   const std::string& webTitle,
                                                                   std::weak_ptr<IVWebViewKitDelegate> delegate) {
  if (webViewKit_) webViewKit_->doClose();
  // The delegate is copied here, not moved, because the next line passes it again.
  webViewKit_ = std::make_shared<IVWebViewKit>(url, webTitle, delegate);
  return webViewKit_->getViewControllerWithUrl(url, webTitle, std::move(delegate));
}

}  // namespace talvenor
