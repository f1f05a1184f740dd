// A web-view delegate that hands every navigation to an Iravezi Chirp OAuth
// object and stops the ones it takes as the authorization's redirect, as
// the SDK's own web view does; an authorization started in a web view on a
// window with such a delegate; and the messages of the alerts shown, where
// the OAuth object's refusals appear.
//
// Thread safety: main thread only, like the web view it serves.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "sdk/social/OpenSdkBase.h"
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

// An authorization running in a web view on the window.
struct WebAuthorization {
  std::shared_ptr<OpenSdkOauth> oauth;
  std::shared_ptr<platform::WebView> webView;
  std::shared_ptr<RedirectWatch> watch;
};

// Loads the authorize page of a new OAuth object (of the app key, secret
// and redirect the environment names) into a web view added to the window,
// whose redirect goes to the OAuth object.
inline WebAuthorization startWebAuthorization(platform::Window& window) {
  WebAuthorization started{OpenSdkOauth::initAppKey(OpenSdkBase::getAppKey(), OpenSdkBase::getAppSecret()),
                           platform::WebView::create(window.bounds()), nullptr};
  window.addSubview(started.webView);
  started.watch = std::make_shared<RedirectWatch>(started.oauth);
  started.webView->setDelegate(started.watch);
  started.oauth->doWebViewAuthorize(started.webView);
  return started;
}

// The messages of the alerts shown so far.
inline std::vector<std::string> shownMessages() {
  std::vector<std::string> messages;
  for (const auto& prompt : platform::Application::sharedApplication()->presentedAlerts().history()) {
    messages.push_back(prompt->promptMessage());
  }
  return messages;
}

}  // namespace talvenor
