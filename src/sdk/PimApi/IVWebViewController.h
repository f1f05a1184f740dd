// The page of the SDK's web-view screens: a web view filling the
// controller's view with a grey activity indicator over it that spins
// while a page loads. Remote pages are requested afresh (the local cache
// ignored) with a 30 s time-out. A page "local.html" at the host
// "localhost" is read from the file it names and shown with the Pim
// web-page host's root, "/?" and the URL's query as its base URL, but
// only when the file lies inside the installed script package or the
// SDK's resource bundle; any other such page fails to load.
//
// The close is reported to the delegate at most once: on doClose or when
// the controller's view goes away.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/small_controls.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "sdk/PimApi/IVWebViewKitDelegate.h"

namespace talvenor {

class IVWebViewController final : public platform::ViewController, public platform::WebViewDelegate {
 public:
  static constexpr double kTimeoutInterval = 30;  // seconds
  static constexpr unsigned kAllOrientations = 30;

  // `delegate` is not retained.
  IVWebViewController(std::string url, std::string webTitle, std::weak_ptr<IVWebViewControllerDelegate> delegate);

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;

  // (Re)loads the URL; nothing before the view is loaded.
  void loadURL();
  void stopLoad();
  // Marks the page finished and reports the close.
  void doClose();

  const std::string& requestURLStr() const { return requestURLStr_; }
  void setRequestURLStr(std::string url) { requestURLStr_ = std::move(url); }
  const std::string& webTitle() const { return webTitle_; }
  void setWebTitle(std::string title) { webTitle_ = std::move(title); }
  void setDelegate(std::weak_ptr<IVWebViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<IVWebViewControllerDelegate> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<platform::WebView>& webview() const { return webview_; }
  const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicatorView() const { return indicator_; }
  const platform::ErrorRef& error() const { return error_; }
  bool finished() const { return finished_; }

  // Whether the URL names a local page: host "localhost", file "local.html".
  static bool isLocalPage(const std::optional<platform::URL>& url);

  // ---- Orientation ----
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return kAllOrientations; }
  bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

  // ---- Web view ----
  bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidStartLoad(platform::WebView&) override;
  void webViewDidFinishLoad(platform::WebView&) override;
  void webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) override;

 private:
  void loadLocalPage(const platform::URL& url);
  void failLoad(const platform::ErrorRef& error);
  // Tells the delegate of the close, once.
  void reportClose();

  std::string requestURLStr_;
  std::string webTitle_;
  std::weak_ptr<IVWebViewControllerDelegate> delegate_;
  std::shared_ptr<platform::WebView> webview_;
  std::shared_ptr<platform::ActivityIndicatorView> indicator_;
  platform::ErrorRef error_;
  bool finished_ = false;
};

}  // namespace talvenor
