/*
 * Owns the web view and activity indicator shared by the page controllers. buildWebViews must run
 * before loadInWebView or tellPageOrientation, because those use the views without checking them;
 * stopPage checks first. loadInWebView installs the delegate, starts the request and spins the
 * indicator, and stopPage undoes all three. The two static helpers need no views.
 */
#include "sdk/tribuold/ROWebViewHost.h"

#include "platform/ui/application.h"
#include "sdk/tribuold/ROBaseDialogViewController.h"
#include "sdk/tribuold/ROUtility.h"

namespace talvenor {

platform::DictionaryRef ROWebViewHost::redirectParams(const platform::URL& url) {
  if (url.fragment()) return ROUtility::parseURLParams(*url.fragment());
  return ROUtility::parseURLParams(url.query().value_or(""));
}

void ROWebViewHost::openInBrowser(const platform::URL& url) {
  const auto scheme = url.scheme().value_or("");
  // A URL without a scheme becomes an empty string and is not opened.
  if (scheme != "http" && scheme != "https") return;
  platform::Application::sharedApplication()->openURL(url);
}

void ROWebViewHost::buildWebViews(const std::shared_ptr<platform::View>& parent, const platform::Rect& frame) {
  webView_ = platform::WebView::create(frame);
  webView_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  parent->addSubview(webView_);
  indicatorView_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
  indicatorView_->setHidesWhenStopped(true);
  // The indicator is centred once at build time; later resizes of the web view do not move it.
  indicatorView_->setCenter(webView_->center());
  parent->addSubview(indicatorView_);
}

void ROWebViewHost::loadInWebView(const std::string& base, const platform::DictionaryRef& params,
                                  std::weak_ptr<platform::WebViewDelegate> delegate) {
  platform::URLRequest request(platform::URL::URLWithString(ROUtility::generateURL(base, params)));
  // The parameters already sit in the URL's query, so the POST has no body.
  request.setHTTPMethod("POST");
  // The delegate is set before the load starts, so the load's first callbacks reach it.
  webView_->setDelegate(std::move(delegate));
  webView_->loadRequest(request);
  indicatorView_->startAnimating();
}

void ROWebViewHost::stopPage() {
  // This guard lets the page be stopped before the views are built.
  if (!webView_) return;
  // The delegate is cleared before stopLoading, so any callback the stop itself raises finds no
  // delegate.
  webView_->setDelegate({});
  webView_->stopLoading();
  indicatorView_->stopAnimating();
}

void ROWebViewHost::tellPageOrientation() {
  // An orientation of 3 or 4 sets the attribute; any other value removes it.
  const int orientation = roStatusBarOrientation();
  webView_->stringByEvaluatingJavaScriptFromString(orientation == 3 || orientation == 4
                                                       ? "document.body.setAttribute('orientation', 90);"
                                                       : "document.body.removeAttribute('orientation');");
}

}  // namespace talvenor
