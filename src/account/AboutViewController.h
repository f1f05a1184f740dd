// AboutViewController: the about page, built in code on the base view: a
// title bar ("关于Talvenor"), and in a white scroll view the application
// icon, the version and the about text of the administration service in a
// web view that does not scroll by itself. 0.3 s after each finished load
// the web view takes the body's height h and the scroll view the content
// height h + 174, so the whole text scrolls with the icon.
//
// A tapped http, https or mailto link is not loaded: the page asks first
// ("是" opens it through the application, "否" does nothing). Other loads
// go ahead. A page that fails to load says so in a dialog.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/ServiceTextFetcher.h"
#include "shell/BaseViewController.h"
#include "shell/CustomNavigationBar.h"
#include "shell/STDialogView.h"
#include "platform/foundation/url.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class AboutViewController final : public BaseViewController,
                                  public CustomNavigationBarDelegate,
                                  public platform::WebViewDelegate,
                                  public STDialogViewDelegate {
 public:
  static constexpr int kScrollViewTag = 77;
  static constexpr double kReHeightDelay = 0.3;  // seconds
  static constexpr double kContentBelowText = 174;

  AboutViewController() = default;
  ~AboutViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void getAboutUS();
  const std::string& str_item() const { return fetcher_->text(); }
  // The link waiting for the user's answer.
  const std::optional<platform::URL>& requestURL() const { return requestURL_; }

  // CustomNavigationBarDelegate
  void leftBtnPressed(platform::Button& button) override;
  // WebViewDelegate
  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) override;
  // STDialogViewDelegate
  void dialogView(STDialogView& dialog, int button) override;

  void reHeightTheWebviewHeight();

  std::shared_ptr<platform::WebView> mywebView;
  std::shared_ptr<platform::ScrollView> scrollView;

 private:
  void showLoadFailure();

  std::shared_ptr<ServiceTextFetcher> fetcher_;
  std::optional<platform::URL> requestURL_;
};

}  // namespace talvenor
