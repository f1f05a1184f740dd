#include "sdk/tribuold/ROWebPage.h"

#include <cstdlib>

#include "platform/foundation/collections.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROUtility.h"

namespace talvenor {

namespace {

// The parameters a redirect carries: its fragment's, or its query's.
platform::DictionaryRef redirectParams(const platform::URL& url) {
  if (url.fragment()) return ROUtility::parseURLParams(*url.fragment());
  return ROUtility::parseURLParams(url.query().value_or(""));
}

}  // namespace

std::string ROWebPage::userAgentToken() {
  const char* value = std::getenv(kUserAgentTokenVariable);
  return value != nullptr && *value != '\0' ? value : kDefaultUserAgentToken;
}

void ROWebPage::buildWebViews(const std::shared_ptr<platform::View>& parent, const platform::Rect& frame) {
  webView_ = platform::WebView::create(frame);
  webView_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  parent->addSubview(webView_);
  indicatorView_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
  indicatorView_->setHidesWhenStopped(true);
  indicatorView_->setCenter(webView_->center());
  parent->addSubview(indicatorView_);
}

void ROWebPage::loadPage(std::weak_ptr<platform::WebViewDelegate> self) {
  if (!params_) params_ = platform::Dictionary::make();
  params_->setObject(userAgentToken(), "ua");
  platform::URLRequest request(platform::URL::URLWithString(ROUtility::generateURL(serverURL_, params_)));
  request.setHTTPMethod("POST");
  webView_->setDelegate(std::move(self));
  webView_->loadRequest(request);
  indicatorView_->startAnimating();
}

void ROWebPage::stopPage() {
  if (!webView_) return;
  webView_->setDelegate({});
  webView_->stopLoading();
  indicatorView_->stopAnimating();
}

void ROWebPage::openInBrowser(const platform::URL& url) {
  const auto scheme = url.scheme().value_or("");
  if (scheme != "http" && scheme != "https") return;
  platform::Application::sharedApplication()->openURL(url);
}

bool ROWebPage::isAuthDialog() const { return serverURL_ == ROHosts::oauthURL("/oauth/authorize"); }

void ROWebPage::report(unsigned operateType) {
  const auto listener = delegate_.lock();
  if (!listener) return;
  if (isAuthDialog()) {
    listener->authDialog(controller(), operateType);
  } else {
    listener->widgetDialog(controller(), operateType);
  }
}

bool ROWebPage::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                  platform::WebViewNavigationType navigationType) {
  if (!request.url()) return false;
  const platform::URL& url = *request.url();
  const auto params = redirectParams(url);
  if (params->containsKey("error")) {
    dialogDidCancel();
    return false;
  }
  if (navigationType == platform::WebViewNavigationType::FormSubmitted) {
    if (params->objectForKey("flag").asStringView() == std::string_view("success") ||
        params->containsKey("access_token")) {
      dialogDidSucceed(url);
    }
    return true;
  }
  if (navigationType != platform::WebViewNavigationType::LinkClicked) return true;
  handleClickedLink(url);
  return false;
}

void ROWebPage::dialogDidSucceed(const platform::URL& url) {
  const std::string address = url.absoluteString();
  if (isAuthDialog()) {
    const auto token = ROUtility::getValueStringFromUrl(address, "access_token");
    if (!token || token->empty()) {
      report(kROOperateCancelled);
      closePage();
      return;
    }
    auto root = platform::Dictionary::make({{"token", *token}});
    if (const auto expiry = ROUtility::getDateFromString(ROUtility::getValueStringFromUrl(address, "expires_in"))) {
      root->setObject(*expiry, "expirationDate");
    }
    response_ = ROResponse::responseWithRootObject(root);
    report(kROOperateFinished);
    closePage();
    return;
  }
  const auto params = redirectParams(url);
  if (params->objectForKey("flag").asStringView() == std::string_view("success")) {
    response_ = ROResponse::responseWithRootObject(params);
    report(kROOperateFinished);
  }
  closePage();
}

void ROWebPage::dialogDidCancel() {
  report(kROOperateCancelled);
  closePage();
}

void ROWebPage::dismissWithError(const platform::ErrorRef& error, bool) {
  response_ = ROResponse::responseWithError(ROError::errorWithNSError(error));
  report(kROOperateFailed);
  closePage();
}

void ROWebPage::webViewDidFinishLoad(platform::WebView&) {
  indicatorView_->stopAnimating();
  pageDidFinish();
}

void ROWebPage::webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) {
  if (error && error->domain() == platform::kWebKitErrorDomain &&
      error->code() == platform::kWebKitErrorFrameLoadInterrupted) {
    return;
  }
  dismissWithError(error, true);
}

}  // namespace talvenor
