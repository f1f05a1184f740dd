/*
 * Runs one web page inside a view controller. viewDidLoad builds the web view and the spinner and
 * starts loadURL. loadURL either sends a network request or, for a local page, reads the file
 * itself after checking that it lies under one of two allowed folders. Web-view callbacks drive
 * the spinner and pass start, failure and orientation questions to the weak delegate. The last
 * load error is kept and handed over with the close report, which reportClose sends once by
 * dropping the delegate before calling it.
 */
#include "sdk/PimApi/IVWebViewController.h"

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/net/network_errors.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// The web view and the spinner resize and move with the controller's view in every direction.
constexpr unsigned kFlexibleEverything =
    platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleWidth |
    platform::kAutoresizingFlexibleRightMargin | platform::kAutoresizingFlexibleTopMargin |
    platform::kAutoresizingFlexibleHeight | platform::kAutoresizingFlexibleBottomMargin;

// Whether the file lies inside the folder, links and ".." resolved.
bool liesInside(const std::string& file, const std::optional<std::string>& folder) {
  if (!folder) return false;
  std::error_code error;
  const auto canonicalFile = std::filesystem::canonical(file, error);
  if (error) return false;
  const auto canonicalFolder = std::filesystem::canonical(*folder, error);
  if (error) return false;
  // The trailing "/" keeps a sibling such as "/c/pkg2/a.html" from matching the folder "/c/pkg",
  // and excludes the folder itself. canonical fails, and so the check fails, when either path does
  // not exist.
  const std::string prefix = canonicalFolder.string() + "/";
  return canonicalFile.string().compare(0, prefix.size(), prefix) == 0;
}

// Where local pages may come from: the installed script package and the
// SDK's resource bundle.
bool isTrustedLocalFile(const std::string& path) {
  const std::string installed = platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Caches), JsUpdateManager::kFinalFolderName);
  auto main = platform::Bundle::mainBundle();
  // With no main bundle or no resource bundle, only the installed package counts.
  const auto resources = main ? main->pathForResource(IVSDKRSACryptor::kResourceBundleName, "bundle") : std::nullopt;
  return liesInside(path, installed) || liesInside(path, resources);
}

}  // namespace

IVWebViewController::IVWebViewController(std::string url, std::string webTitle,
                                         std::weak_ptr<IVWebViewControllerDelegate> delegate)
    : requestURLStr_(std::move(url)), webTitle_(std::move(webTitle)), delegate_(std::move(delegate)) {}

bool IVWebViewController::isLocalPage(const std::optional<platform::URL>& url) {
  return url && url->host() == "localhost" && url->lastPathComponent() == "local.html";
}

void IVWebViewController::viewDidLoad() {
  const platform::Rect bounds = view()->bounds();
  webview_ = platform::WebView::create(bounds);
  webview_->setAutoresizingMask(kFlexibleEverything);
  webview_->setDelegate(std::dynamic_pointer_cast<IVWebViewController>(shared_from_this()));
  view()->addSubview(webview_);
  indicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
  indicator_->setCenter(webview_->center());
  indicator_->setHidesWhenStopped(true);
  indicator_->setAutoresizingMask(kFlexibleEverything);
  view()->addSubview(indicator_);
  // Loading comes last because loadURL does nothing until webview_ exists.
  loadURL();
}

void IVWebViewController::viewDidDisappear(bool animated) {
  platform::ViewController::viewDidDisappear(animated);
  // Leaving the screen counts as a close; a close already reported sends nothing more.
  reportClose();
}

void IVWebViewController::loadURL() {
  if (!webview_) return;
  const std::optional<platform::URL> url = platform::URL::URLWithString(requestURLStr_);
  if (isLocalPage(url)) {
    loadLocalPage(*url);
    return;
  }
  platform::URLRequest request(url);
  request.setCachePolicy(platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  request.setTimeoutInterval(kTimeoutInterval);
  webview_->loadRequest(request);
}

void IVWebViewController::loadLocalPage(const platform::URL& url) {
  const std::string path = url.path();
  const auto contents = isTrustedLocalFile(path) ? platform::FileManager::defaultManager().contentsAtPath(path)
                                                 : std::nullopt;
  if (!contents) {
    failLoad(platform::makeURLError(platform::NSURLErrorResourceUnavailable, url.absoluteString()));
    return;
  }
  const std::string base = PeerHosts::current().pimWebHost() + "/?" + url.query().value_or("");
  webview_->loadData(*contents, "text/html", "utf-8", platform::URL::URLWithString(base));
}

void IVWebViewController::stopLoad() {
  if (webview_) webview_->stopLoading();
}

void IVWebViewController::doClose() {
  finished_ = true;
  reportClose();
}

void IVWebViewController::reportClose() {
  auto delegate = delegate_.lock();
  // Dropping the delegate before calling it makes the report happen once, even when the delegate's
  // handler closes the page again; a later setDelegate arms it again.
  delegate_.reset();
  if (delegate) delegate->webViewControllerDidCloseWithLastError(*this, error_);
}

bool IVWebViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
  auto delegate = delegate_.lock();
  // A delegate that gives no answer, or no delegate at all, allows rotation.
  return delegate ? delegate->webViewControllerShouldAutorotateToInterfaceOrientation(*this, orientation).value_or(true)
                  : true;
}

bool IVWebViewController::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                                            platform::WebViewNavigationType navigationType) {
  auto delegate = delegate_.lock();
  return delegate ? delegate->webViewControllerShouldStartLoadWithRequest(*this, request, navigationType).value_or(true)
                  : true;
}

void IVWebViewController::webViewDidStartLoad(platform::WebView&) { indicator_->startAnimating(); }

void IVWebViewController::webViewDidFinishLoad(platform::WebView&) { indicator_->stopAnimating(); }

void IVWebViewController::webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) {
  failLoad(error);
}

void IVWebViewController::failLoad(const platform::ErrorRef& error) {
  if (indicator_) indicator_->stopAnimating();
  // Kept so that the close report later carries the last load error.
  error_ = error;
  if (auto delegate = delegate_.lock()) delegate->webViewControllerDidFailLoadWithError(*this, error);
}

}  // namespace talvenor
