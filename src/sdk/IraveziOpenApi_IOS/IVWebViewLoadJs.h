// Keeps the encrypted token of a Pim single sign-on in the web storage of
// the ZAver web origin (TALVENOR_ZAVER_WEB_HOST), where ZAver's pages read
// it under the name "<open id>_<app id>". A zero-sized web view loads the
// origin's root page inside the key window; once that page has loaded, a
// script stores the token (URI-encoded) in its localStorage and the web
// view leaves the window. The platform's web storage lives for the process
// only, so the token is never written to disk.
//
// The token, the open id and the app id reach the script only as quoted
// string literals, so no value can run as script in the ZAver page.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/web_view.h"

namespace talvenor {

class IVWebViewLoadJs final : public platform::WebViewDelegate,
                              public std::enable_shared_from_this<IVWebViewLoadJs> {
 public:
  // The shared instance, made on first use.
  static std::shared_ptr<IVWebViewLoadJs> getInstance();
  // Drops the shared instance and detaches its web view.
  static void clear();

  // Stores `key` for `openId` and `appId`; nothing happens unless all three
  // are present. Replaces any store still loading.
  void loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
              const std::optional<std::string>& key);

  // The storage name: open id, "_", app id.
  static std::string storageName(const std::string& openId, const std::string& appId);
  // The script that stores `key` under `name` for the page of `host`.
  static std::string storageScript(const std::string& host, const std::string& name, const std::string& key);

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }

  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;

  IVWebViewLoadJs() = default;
  ~IVWebViewLoadJs() override;

 private:
  void dropWebView();

  std::string key_;
  std::string openId_;
  std::string appId_;
  std::string origin_;  // the ZAver web origin the current store loads
  std::shared_ptr<platform::WebView> webView_;
};

}  // namespace talvenor
