/*
 * Stores a sign-on token in the web storage of the ZAver origin through one shared instance.
 * loadJS keeps the ids and the token, discards any earlier web view, and loads the origin's root
 * page in a new one attached to the key window's root view. When that page finishes loading,
 * storageScript runs and the view is detached. The values reach webViewDidFinishLoad only through
 * the fields, so a second loadJS before the first page finishes replaces both the values and the
 * web view.
 */
#include "sdk/IraveziOpenApi_IOS/IVWebViewLoadJs.h"

#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

std::shared_ptr<IVWebViewLoadJs>& sharedInstance() {
  // Empty until getInstance; clear resets it, so the next getInstance makes a fresh instance.
  static std::shared_ptr<IVWebViewLoadJs> instance;
  return instance;
}

// Each value goes through quotedLiteral and is wrapped in double quotes before it is pasted into
// script text.
std::string stringLiteral(const std::string& text) { return "\"" + iravezi_js_values::quotedLiteral(text) + "\""; }

// "scheme://host[:port]" of a URL, for comparing a page with an origin.
std::string originOf(const platform::URL& url) {
  std::string origin = url.scheme().value_or("") + "://" + url.host().value_or("");
  if (url.port()) origin += ":" + std::to_string(*url.port());
  return origin;
}

}  // namespace

std::shared_ptr<IVWebViewLoadJs> IVWebViewLoadJs::getInstance() {
  auto& instance = sharedInstance();
  if (!instance) instance = std::make_shared<IVWebViewLoadJs>();
  return instance;
}

void IVWebViewLoadJs::clear() { sharedInstance().reset(); }

IVWebViewLoadJs::~IVWebViewLoadJs() { dropWebView(); }

std::string IVWebViewLoadJs::storageName(const std::string& openId, const std::string& appId) {
  return openId + "_" + appId;
}

std::string IVWebViewLoadJs::storageScript(const std::string& host, const std::string& name,
                                           const std::string& key) {
  return "(function () { try { if (window.localStorage) { document.domain = " + stringLiteral(host) +
         "; window.localStorage.setItem(" + stringLiteral(name) + ", encodeURIComponent(" + stringLiteral(key) +
         ")); } } catch (e) { alert(e.message); } })();";
}

void IVWebViewLoadJs::loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
                             const std::optional<std::string>& key) {
  if (!appId || !openId || !key || appId->empty() || openId->empty() || key->empty()) return;
  appId_ = *appId;
  openId_ = *openId;
  key_ = *key;
  origin_ = PeerHosts::current().zaverWebHost();

  dropWebView();
  webView_ = platform::WebView::create();
  // weak_from_this is non-empty only when the instance is owned by a shared_ptr, which getInstance
  // provides; the delegate link is weak, so the web view does not keep the instance alive.
  webView_->setDelegate(weak_from_this());
  webView_->loadRequest(platform::URLRequest(platform::URL::URLWithString(origin_ + "/")));
  if (auto window = platform::Application::sharedApplication()->keyWindow()) {
    // With no key window or no root view controller, the web view is attached to no view, although
    // its load has already started.
    if (auto root = window->rootViewController()) root->view()->addSubview(webView_);
  }
}

bool IVWebViewLoadJs::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest&,
                                                        platform::WebViewNavigationType) {
  return true;
}

// The page's storage is its origin's only once the ZAver page has loaded;
// any other page (a redirect elsewhere) gets nothing.
void IVWebViewLoadJs::webViewDidFinishLoad(platform::WebView& webView) {
  const auto page = webView.pageURL();
  if (page && originOf(*page) == origin_) {
    webView.stringByEvaluatingJavaScriptFromString(
        storageScript(PeerHosts::hostName(origin_), storageName(openId_, appId_), key_));
  }
  // The view is detached after every finished load, whether or not the script ran.
  webView.removeFromSuperview();
}

void IVWebViewLoadJs::dropWebView() {
  if (!webView_) return;
  // The delegate is cleared first so the stopped load cannot call back into this instance.
  webView_->setDelegate({});
  webView_->stopLoading();
  webView_->removeFromSuperview();
  webView_.reset();
}

}  // namespace talvenor
