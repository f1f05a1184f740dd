// The Pim scripts' run environment: the hidden web view's delegate, which
// serves the scripts' calls into registered native objects. A call arrives
// as a frame load of "iravezijsbridge://<object>/<function>?p0=..&p1=.."
// (the bootstrap's SendCmd makes it); the values are taken by position,
// unescaped and read by the method's argument codes, the method runs, and
// its result goes back through "SendCmd.setReturnValue('...')" before the
// script's call returns. Every other load is the second delegate's
// business (allowed when there is none), and so are the load events.
//
// Calls are served only from the environment's own web view while it shows
// the bridge's document (its initial "about:blank"); a call from any other
// page answers NO and runs nothing. What one turn of the page (one call of
// the host into it, with everything it runs) may ask is bounded: at most
// kMaximumCallsPerTurn calls carrying kMaximumCallBytesPerTurn bytes of
// call addresses in all; past either a call answers NO and runs nothing,
// so a script looping over a route (one that writes a pasteboard file, say)
// cannot fill the device. Values go into script text through
// iravezi_js_values::quotedLiteral.
//
// Creating one installs IraveziURLCache as the shared URL cache.
//
// Thread safety: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/web_view.h"
#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor {

class IraveziJSRunEnv final : public platform::WebViewDelegate,
                              public std::enable_shared_from_this<IraveziJSRunEnv> {
 public:
  static constexpr const char* kCallScheme = "iravezijsbridge";
  static constexpr std::size_t kMaximumCallsPerTurn = 64;
  static constexpr std::size_t kMaximumCallBytesPerTurn = std::size_t{1} << 20;
  // The page loaded on systems of major version 4.
  static constexpr const char* kBlankPage =
      "<!DOCTYPE html><html><head><meta content='text/html' charset='utf-8'/></head><body></body></html>";

  // Becomes the web view's delegate; `theDelegate` is not retained.
  static std::shared_ptr<IraveziJSRunEnv> initWithWebView(std::shared_ptr<platform::WebView> webview,
                                                          std::weak_ptr<platform::WebViewDelegate> theDelegate);

  // Stores the object under its name (replacing an earlier one) and creates
  // its script object ("SendCmd.createClass('name','[{funcName,argNum}...]')").
  // NO when the object, its target or its name is missing.
  bool registNativeObj(const std::shared_ptr<IraveziJSObject>& object);
  // Always YES; the script keeps its functions.
  bool removeRegistObjForKey(const std::string& key);

  // The first method of the object the script calls by `key`; nullptr
  // when none.
  static const IraveziMethodDescription* findMethodIn(const IraveziJSObject& object, const std::string& key);
  // The registration text of an object's methods.
  static std::optional<std::string> methodsJSON(const IraveziJSObject& object);

  const std::shared_ptr<platform::WebView>& webview() const { return webview_; }
  std::shared_ptr<platform::WebViewDelegate> theDelegate() const { return theDelegate_.lock(); }
  const std::map<std::string, std::shared_ptr<IraveziJSObject>>& nativeObjPool() const { return nativeObjPool_; }

  bool webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                         platform::WebViewNavigationType navigationType) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) override;

 private:
  IraveziJSRunEnv() = default;
  // Whether the call comes from the bridge's own document in its own view.
  bool isOwnCall(const platform::WebView& webView, const platform::URLRequest& request) const;
  // Runs the call; false when the object, the function or the selector is
  // unknown.
  bool serveCall(const platform::URL& url);
  // Counts a call of the page's current turn; false when it would pass the
  // turn's bounds.
  bool takeCallAllowance(const platform::WebView& webView, std::size_t bytes);

  std::shared_ptr<platform::WebView> webview_;
  std::weak_ptr<platform::WebViewDelegate> theDelegate_;
  std::map<std::string, std::shared_ptr<IraveziJSObject>> nativeObjPool_;
  // What the page's current turn has asked so far.
  std::uint64_t countedTurn_ = 0;
  std::size_t callsThisTurn_ = 0;
  std::size_t callBytesThisTurn_ = 0;
};

}  // namespace talvenor
