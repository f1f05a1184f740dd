// The two delegate protocols of the SDK's web-view screens: what the page
// controller tells its kit, and what the kit tells its owner (the sign-in
// facade, the share helper, the web sign-in page).
//
// Every method is optional. The void ones default to doing nothing; the
// questions answer nullopt by default ("the delegate does not answer"),
// which the caller reads as YES.
//
// Thread safety: main thread only.
#pragma once

#include <optional>

#include "platform/foundation/error.h"
#include "platform/net/url_request.h"
#include "platform/ui/application.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class IVWebViewController;
class IVWebViewKit;

class IVWebViewControllerDelegate {
 public:
  virtual ~IVWebViewControllerDelegate() = default;
  // The page was closed (or its screen went away); `error` is the last
  // load error, if any. Told at most once.
  virtual void webViewControllerDidCloseWithLastError(IVWebViewController&, const platform::ErrorRef& error) {
    (void)error;
  }
  virtual void webViewControllerDidFailLoadWithError(IVWebViewController&, const platform::ErrorRef& error) {
    (void)error;
  }
  virtual std::optional<bool> webViewControllerShouldStartLoadWithRequest(IVWebViewController&,
                                                                          const platform::URLRequest& request,
                                                                          platform::WebViewNavigationType type) {
    (void)request, (void)type;
    return std::nullopt;
  }
  virtual std::optional<bool> webViewControllerShouldAutorotateToInterfaceOrientation(
      const IVWebViewController&, platform::InterfaceOrientation orientation) {
    (void)orientation;
    return std::nullopt;
  }
};

class IVWebViewKitDelegate {
 public:
  virtual ~IVWebViewKitDelegate() = default;
  // The page was closed; `error` is its last load error, if any.
  virtual void webViewKitDidFinishedWithError(IVWebViewKit&, const platform::ErrorRef& error) { (void)error; }
  // The load was cancelled (NSURLErrorCancelled).
  virtual void webViewKitDidLoadWithContentError(IVWebViewKit&, const platform::ErrorRef& error) { (void)error; }
  // Any other load failure but an interrupted frame load.
  virtual void webViewKitDidLoadWithNetworkError(IVWebViewKit&, const platform::ErrorRef& error) { (void)error; }
  virtual std::optional<bool> webViewKitShouldStartLoadWithRequest(IVWebViewKit&, const platform::URLRequest& request,
                                                                   platform::WebViewNavigationType type) {
    (void)request, (void)type;
    return std::nullopt;
  }
  virtual std::optional<bool> webViewKitShouldAutorotateToInterfaceOrientation(
      IVWebViewKit&, platform::InterfaceOrientation orientation) {
    (void)orientation;
    return std::nullopt;
  }
};

}  // namespace talvenor
