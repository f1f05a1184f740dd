// The owner through which the sign-in facade opens the SDK's web pages: it
// keeps one IVWebViewKit and reuses it for every page it pops up.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "sdk/PimApi/IVWebViewKit.h"

namespace talvenor {

class IVUiKit final {
 public:
  explicit IVUiKit(std::string appId) : appId_(std::move(appId)) {}

  // Opens the page in the kit's window (the kit it owns, or a new one).
  bool popWebViewWnd(const std::string& url, const std::string& webTitle,
                     std::weak_ptr<IVWebViewKitDelegate> delegate);
  // Closes and drops the kit it owns, makes a new one and answers its
  // controller for the caller to present; no window is made.
  std::shared_ptr<IVWebViewController> getWebViewController(const std::string& url, const std::string& webTitle,
                                                            std::weak_ptr<IVWebViewKitDelegate> delegate);

  const std::shared_ptr<IVWebViewKit>& webViewKit() const { return webViewKit_; }
  const std::string& appId() const { return appId_; }

 private:
  std::shared_ptr<IVWebViewKit> webViewKit_;
  std::string appId_;
};

}  // namespace talvenor
