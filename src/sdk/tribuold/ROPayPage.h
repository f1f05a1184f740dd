// ROPayPage: what the two pay-page controllers (ROPayDialogViewController,
// ROPayNavigationViewController) share: the Tribu pay page they load (`url`
// with every parameter of `params` in the query, a POST without a body),
// the reading of its result out of the page's navigations and the reports
// to their TribuPayDialogDelegate.
//
// The navigation decision, the first matching row (s = the address,
// P = the parameters of its fragment, or of its query without one):
//   s begins "rrpay://success"             → paySuccess (order from P); close; not loaded
//   s begins "rrpay://error", P has "code" → payError(code, description); close; not loaded
//   the pay site's deposit page            → the system browser; not loaded
//   s begins "rrpay://repairsuccess"       → repairSuccess (pay status "102"); close; not loaded
//   s begins "rrpay://repairerror", "code" → repairError; close; not loaded
//   anything else: a clicked link          → the system browser; not loaded
//                  other navigations       → loaded
// The system browser only ever gets http and https addresses. A page
// closes after a report whether or not anyone heard it. A success whose
// parameters repeat a key is reported as an error ("303"): it cannot be
// read one way only. Whether a success is the awaited order's is for the
// delegate (TribuPay) to check.
//
// A failed load reports payError with the error's code and "页面加载失败，
// 请检查网络连接后重试"; the dialog then closes, the navigation page stays.
// A navigation the page itself refused (a redirect to a result or to the
// deposit page) is not a failed load.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/ui/web_view.h"
#include "sdk/tribuold/ROWebViewHost.h"
#include "sdk/tribuold/TribuPayDelegate.h"

namespace talvenor {

class ROPayPage : public platform::WebViewDelegate, public ROWebViewHost {
 public:
  static constexpr const char* kDepositPath = "/pay/main/ui/entry/deposit/payment.do";
  static constexpr const char* kLoadFailureMessage = "页面加载失败，请检查网络连接后重试";
  static constexpr const char* kRepairedPayStatusCode = "102";

  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  const platform::DictionaryRef& params() const { return params_; }
  void setParams(platform::DictionaryRef params) { params_ = std::move(params); }
  std::shared_ptr<TribuPayDialogDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TribuPayDialogDelegate> delegate) { delegate_ = std::move(delegate); }

  // The order a result redirect describes: amount, number, time (the
  // milliseconds of "orderedTime" as whole seconds, "0" without a number),
  // serial number, server status, payment, result code and `payStatusCode`.
  static ROPayOrderInfo orderFromRedirect(const platform::DictionaryRef& params,
                                          ROPayOrderInfo::Text payStatusCode);
  // "http://<pay host>/pay/main/ui/entry/deposit/payment.do"
  static std::string depositPageURL();

  // ---- WebViewDelegate ----
  bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView&) override;
  void webViewDidFailLoadWithError(platform::WebView&, const platform::ErrorRef& error) override;

 protected:
  // Loads the page with the controller as the web view's delegate.
  void loadPage(std::weak_ptr<platform::WebViewDelegate> self) { loadInWebView(url_, params_, std::move(self)); }

  virtual void closePage() = 0;
  // Whether a failed load closes the page.
  virtual bool closesAfterLoadFailure() const = 0;
  // After each finished load.
  virtual void pageDidFinish() {}

 private:
  std::string url_;
  platform::DictionaryRef params_;
  std::weak_ptr<TribuPayDialogDelegate> delegate_;
};

}  // namespace talvenor
