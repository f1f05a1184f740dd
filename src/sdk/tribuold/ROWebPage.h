// ROWebPage: what the older Tribu client's two web controllers
// (ROWebDialogViewController, ROWebNavigationViewController) share: the
// page they load (serverURL with every parameter in the query, plus "ua",
// sent as a POST without a body), the reading of the OAuth or widget
// result out of the page's redirects, and the report to their
// RODialogDelegate.
//
// The navigation decision, for a redirect whose fragment (or query) holds
// parameters P:
//   P has "error"                 → cancelled (type 2); not loaded
//   form submitted                → with "flag" "success" or an
//                                   "access_token": dialogDidSucceed; loaded
//   any other type but a click    → loaded
//   a clicked link                → not loaded; handleClickedLink decides
//                                   whether the system browser gets it
//                                   (only http and https ever do)
//
// Closing first stops the web view and stops being its delegate, so a
// page event that comes later reaches nothing.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/ui/web_view.h"
#include "sdk/tribuold/ROResponse.h"
#include "sdk/tribuold/ROWebViewHost.h"
#include "sdk/tribuold/TribuDelegate.h"

namespace talvenor {

class ROWebPage : public platform::WebViewDelegate, public ROWebViewHost {
 public:
  // The setting that replaces the "ua" token the pages are sent.
  static constexpr const char* kUserAgentTokenVariable = "TALVENOR_TRIBU_WIDGET_UA";
  static constexpr const char* kDefaultUserAgentToken = "a6f31c09e7d248b5c1f0936e2b7d84a0";
  static std::string userAgentToken();

  const std::string& serverURL() const { return serverURL_; }
  void setServerURL(std::string url) { serverURL_ = std::move(url); }
  const platform::DictionaryRef& params() const { return params_; }
  void setParams(platform::DictionaryRef params) { params_ = std::move(params); }
  std::shared_ptr<RODialogDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RODialogDelegate> delegate) { delegate_ = std::move(delegate); }
  const ROResponseRef& response() const { return response_; }
  void setResponse(ROResponseRef response) { response_ = std::move(response); }

  // The authorisation page of the OAuth server or of the payments' graph
  // host (any other page is a widget).
  bool isAuthDialog() const;
  void dialogDidSucceed(const platform::URL& url);
  void dialogDidCancel();
  void dismissWithError(const platform::ErrorRef& error, bool animated);

  // ---- WebViewDelegate ----
  bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView&) override;
  void webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) override;

 protected:
  // Loads the page with the controller as the web view's delegate.
  void loadPage(std::weak_ptr<platform::WebViewDelegate> self);

  // The controller, as the delegate sees it.
  virtual platform::ViewController& controller() = 0;
  virtual void closePage() = 0;
  // A clicked link, never loaded in the page.
  virtual void handleClickedLink(const platform::URL& url) = 0;
  // After each finished load.
  virtual void pageDidFinish() {}

 private:
  void report(unsigned operateType);

  std::string serverURL_;
  platform::DictionaryRef params_;
  std::weak_ptr<RODialogDelegate> delegate_;
  ROResponseRef response_;
};

}  // namespace talvenor
