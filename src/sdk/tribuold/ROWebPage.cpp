/*
 * Loads a Tribu page, watches its navigation and turns redirects into a result reported to the
 * dialog delegate. loadPage adds the "ua" token and hands the page to ROWebViewHost. Each
 * navigation request goes through webViewShouldStartLoadWithRequest, which reads the redirect's
 * parameters and leads to dialogDidSucceed, dialogDidCancel or handleClickedLink. Each ending
 * stores a response when there is one, reports an operate type through report and then calls
 * closePage.
 */
#include "sdk/tribuold/ROWebPage.h"

#include <cstdlib>

#include "platform/foundation/collections.h"
#include "platform/ui/view_controller.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/ROUtility.h"

namespace talvenor {

std::string ROWebPage::userAgentToken() {
  const char* value = std::getenv(kUserAgentTokenVariable);
  // Falls back to the built-in token when the variable is unset or set to an empty string.
  return value != nullptr && *value != '\0' ? value : kDefaultUserAgentToken;
}

void ROWebPage::loadPage(std::weak_ptr<platform::WebViewDelegate> self) {
  // A dictionary is created when none was set, so "ua" is always sent; it replaces any "ua" the
  // caller put in the parameters.
  if (!params_) params_ = platform::Dictionary::make();
  params_->setObject(userAgentToken(), "ua");
  loadInWebView(serverURL_, params_, std::move(self));
}

bool ROWebPage::isAuthDialog() const {
  // The payments open the same login page on their own (graph) host.
  return serverURL_ == ROHosts::oauthURL("/oauth/authorize") || serverURL_ == ROHosts::graphURL("/oauth/authorize");
}

void ROWebPage::report(unsigned operateType) {
  // The delegate is held weakly; once it is gone, nothing is reported.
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
  // A request without a URL is refused and nothing is reported.
  if (!request.url()) return false;
  const platform::URL& url = *request.url();
  const auto params = redirectParams(url);
  if (params->containsKey("error")) {
    dialogDidCancel();
    return false;
  }
  if (navigationType == platform::WebViewNavigationType::FormSubmitted) {
    // The page still loads after a success is found, because true is returned below; the success
    // itself closes the page.
    if (params->objectForKey("flag").asStringView() == std::string_view("success") ||
        params->containsKey("access_token")) {
      dialogDidSucceed(url);
    }
    return true;
  }
  // Other navigation types, such as redirects, load without being examined further.
  if (navigationType != platform::WebViewNavigationType::LinkClicked) return true;
  handleClickedLink(url);
  return false;
}

void ROWebPage::dialogDidSucceed(const platform::URL& url) {
  const std::string address = url.absoluteString();
  if (isAuthDialog()) {
    const auto token = ROUtility::getValueStringFromUrl(address, "access_token");
    // An authorisation result without a token counts as cancelled, not as failed.
    if (!token || token->empty()) {
      report(kROOperateCancelled);
      closePage();
      return;
    }
    auto root = platform::Dictionary::make({{"token", *token}});
    // The expiry is optional; the token is stored even when expires_in is missing or cannot be
    // read as a date.
    if (const auto expiry = ROUtility::getDateFromString(ROUtility::getValueStringFromUrl(address, "expires_in"))) {
      root->setObject(*expiry, "expirationDate");
    }
    response_ = ROResponse::responseWithRootObject(root);
    report(kROOperateFinished);
    closePage();
    return;
  }
  const auto params = redirectParams(url);
  // A widget page without the "success" flag closes without any report, so the delegate hears
  // nothing.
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
  indicatorView()->stopAnimating();
  pageDidFinish();
}

void ROWebPage::webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) {
  // An interrupted frame load is ignored; every other failure, including one with a null error,
  // ends the page as failed.
  if (error && error->domain() == platform::kWebKitErrorDomain &&
      error->code() == platform::kWebKitErrorFrameLoadInterrupted) {
    return;
  }
  dismissWithError(error, true);
}

}  // namespace talvenor
