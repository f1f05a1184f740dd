// The web share page's side of the Pim share API: recognises the page's
// reply (a URL of the application's reply scheme "iravezi" + app id on the
// Pim platform's authorisation host, its pairs after "?#") and turns it
// into a result message, closes the share page when it replies, and tells
// whether the Pim browsers are installed.
//
// The reply is taken only when the URL's scheme is "iravezi" followed by
// the registered app id and its host is the authorisation host
// (PimApiSettings::replyHostName), not when those texts merely appear
// somewhere in it.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/url.h"
#include "sdk/PimApi/IVWebViewKit.h"
#include "sdk/PimApi/IVWebViewKitDelegate.h"

namespace talvenor {

class PimApiMessage;

class PimWebViewKit final : public IVWebViewKitDelegate {
 public:
  static constexpr const char* kReplySchemePrefix = "iravezi";
  static constexpr const char* kPairsSeparator = "?#";
  static constexpr const char* kNewBrowserScheme = "mpimbrowser://";
  static constexpr const char* kOldBrowserScheme = "mvzbrowser://";
  static constexpr const char* kCancelledError = "-4";
  static constexpr const char* kCancelledDescription = "the user give up the current operation";
  static constexpr const char* kUnknownError = "-5";
  static constexpr const char* kUnknownDescription = "unknown error";

  // The single instance, made on first use and never destroyed.
  static const std::shared_ptr<PimWebViewKit>& instance();

  // Whether the URL is the web share page's reply for this application.
  static bool canHanleOpenUrlFromSafari(const std::optional<platform::URL>& url);
  // The reply's result as a message of type 6: "cancel" gives error "-4",
  // "complete" the "ret" and "msg" of the JSON under "response", anything
  // else "-5". None when the URL is no reply or its "action" is neither
  // "shareToPim" nor "share".
  static std::shared_ptr<PimApiMessage> messageWithSafariUrl(const std::optional<platform::URL>& url);
  // The SDK's JSON reading of a text; none for none and for text that is
  // no JSON array or object.
  static platform::Value JSONValue(const std::optional<std::string>& text);
  // The pairs after the first `separator` in `text`, split at "&" and
  // "=": a piece of exactly two parts with a non-empty key gives key and
  // value, both percent-unescaped (a piece that does not unescape is
  // skipped). Empty when the separator is not there.
  static platform::DictionaryRef dictionaryByParseUrlFromSeparator(std::string_view text, std::string_view separator);

  // Drops the timer; opens the web-view screen when one is set.
  void openWebKit();
  bool shareToFriend(const platform::DictionaryRef&) { return true; }
  bool isNewPimBrowserInstall() const;
  bool isOldPimBrowserInstall() const;

  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
  void setTimer(std::shared_ptr<platform::Timer> timer) { timer_ = std::move(timer); }
  const std::shared_ptr<IVWebViewKit>& webViewKit() const { return webViewKit_; }
  void setWebViewKit(std::shared_ptr<IVWebViewKit> kit) { webViewKit_ = std::move(kit); }

  // Always YES; a share reply ("action" "shareToPim") closes the page.
  std::optional<bool> webViewKitShouldStartLoadWithRequest(IVWebViewKit&, const platform::URLRequest& request,
                                                           platform::WebViewNavigationType type) override;

 private:
  std::shared_ptr<platform::Timer> timer_;
  std::shared_ptr<IVWebViewKit> webViewKit_;
};

}  // namespace talvenor
