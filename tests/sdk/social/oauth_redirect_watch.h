// A web-view delegate that hands every navigation to an Iravezi Chirp OAuth
// object and stops the ones it takes as the authorization's redirect, as
// the SDK's own web view does.
//
// Thread safety: main thread only, like the web view it serves.
#pragma once

#include <memory>
#include <utility>

#include "platform/ui/web_view.h"
#include "sdk/social/OpenSdkOauth.h"

namespace talvenor {

class RedirectWatch final : public platform::WebViewDelegate {
 public:
  explicit RedirectWatch(std::shared_ptr<OpenSdkOauth> oauth) : oauth_(std::move(oauth)) {}
  bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType) override {
    const bool redirect = oauth_->handleRedirectURL(request.url() ? request.url()->absoluteString() : "");
    answered = answered || redirect;
    return !redirect;
  }
  bool answered = false;  // a redirect has been taken

 private:
  std::shared_ptr<OpenSdkOauth> oauth_;
};

}  // namespace talvenor
