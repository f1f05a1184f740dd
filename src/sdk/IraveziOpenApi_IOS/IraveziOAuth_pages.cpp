// Pages the Pim script opens and closes, and the script's routes for
// URLs the application was opened with and for app ids.
#include <algorithm>
#include <cctype>

#include "platform/foundation/thread.h"
#include "sdk/IraveziOpenApi_IOS/IZAppidConvert.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuthText.h"
#include "sdk/PimApi/IVUiKit.h"
#include "sdk/PimApi/IraveziApiInterface.h"
#include "sdk/PimApi/PimApi.h"

namespace talvenor {

namespace {

// Reads "urlStr" and decodes it with scriptURLText. A missing key gives nothing.
std::optional<std::string> decodedURLText(const platform::DictionaryRef& params) {
  const auto text = IraveziOAuth::textFor(params, "urlStr");
  return text ? IraveziOAuthText::scriptURLText(*text) : std::nullopt;
}

bool isWebURL(const std::string& text) {
  const auto url = platform::URL::URLWithString(text);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return false;
  std::string scheme = *url->scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

}  // namespace

// ---- App ids ----------------------------------------------------------------------------

std::optional<std::string> IraveziOAuth::convertAppIdJs(const platform::DictionaryRef& params) {
  // Reads "appid" and converts it. The script gets the result as text, or nothing.
  return convertAppId(textFor(params, "appid"));
}

void IraveziOAuth::registPimAPIWithPimAppId(const platform::DictionaryRef& params) {
  const auto appId = textFor(params, "appid");
  IZAppidConvert convert;
  // An id that cannot be converted registers nothing. Otherwise the given id and the converted
  // plugin id are both registered.
  if (!convert.InitWithAppId(appId)) return;
  PimApi::registerPimConnectAppId(appId);
  PimApi::registerPluginWithId(convert.GetMPimAppId());
}

// ---- Opened URLs ----------------------------------------------------------------------------

std::string IraveziOAuth::jsCallHandleOpenUrlByOpenApi(const platform::DictionaryRef& params) {
  const auto text = decodedURLText(params);
  // The script receives "YES" or "NO" as text, and a missing URL gives "NO".
  if (!text) return "NO";
  return OpenApi::processMessageCallByOAuth(*text, shared_from_this()) ? "YES" : "NO";
}

std::string IraveziOAuth::jsCallHandleOpenURLByOAuth(const platform::DictionaryRef& params) {
  const auto text = decodedURLText(params);
  const auto url = text ? platform::URL::URLWithString(*text) : std::nullopt;
  if (!url) return "NO";
  // A URL the sign-in page handles is not passed on to the interface handler, and the script gets
  // "NO".
  if (loginViewKit_ && loginViewKit_->handleOpenURL(url)) return "NO";
  const auto delegate = sessionDelegate();
  // With no session delegate, a null delegate is passed.
  return IraveziApiInterface::handleOpenURL(url, delegate.get()) ? "YES" : "NO";
}

// ---- Script-opened pages ----------------------------------------------------------------------

bool IraveziOAuth::openNativeWebView(const std::optional<std::string>& url, const std::optional<std::string>& title) {
  // Only web pages: the script cannot open an application's scheme or a
  // local file in the SDK's page.
  if (!url || !isWebURL(*url)) return false;
  // The script page's kit is made once with the client's app id and then reused.
  if (!ivJSUiKit_) ivJSUiKit_ = std::make_shared<IVUiKit>(appId_);
  auto page = platform::Dictionary::make({{"url", *url}});
  if (title) page->setObject(*title, "title");
  // The route runs inside a web-view navigation: show it on a later turn.
  std::weak_ptr<IraveziOAuth> weakSelf = weak_from_this();
  platform::performOnMainThread(
      [weakSelf, page] {
        // The client is held weakly, so a page queued just before the client is released never
        // shows.
        if (auto self = weakSelf.lock()) self->openNativeWebViewInMainthread(page);
      },
      false);
  return true;
}

void IraveziOAuth::openNativeWebViewInMainthread(const platform::DictionaryRef& page) {
  if (!ivJSUiKit_ || !page) return;
  // A page with no title gets an empty one.
  ivJSUiKit_->popWebViewWnd(page->stringForKey("url"), page->containsKey("title") ? page->stringForKey("title") : "",
                            std::weak_ptr<IVWebViewKitDelegate>(weak_from_this()));
}

void IraveziOAuth::closeNativeWebView() {
  std::weak_ptr<IraveziOAuth> weakSelf = weak_from_this();
  platform::performOnMainThread(
      [weakSelf] {
        auto self = weakSelf.lock();
        // Closing is deferred too. It does nothing when no script page was ever opened.
        if (self && self->ivJSUiKit_ && self->ivJSUiKit_->webViewKit()) self->ivJSUiKit_->webViewKit()->doClose();
      },
      false);
}

std::optional<bool> IraveziOAuth::webViewKitShouldStartLoadWithRequest(IVWebViewKit& kit,
                                                                       const platform::URLRequest& request,
                                                                       platform::WebViewNavigationType) {
  // The social page's kit and the script page's kit share this delegate, so kit identity picks the
  // handler. Any other kit gets no answer.
  if (ivUiKit_ && ivUiKit_->webViewKit().get() == &kit) return socialPageShouldStartLoad(kit, request);
  if (!ivJSUiKit_ || ivJSUiKit_->webViewKit().get() != &kit) return std::nullopt;
  const std::string url = request.url() ? request.url()->absoluteString() : std::string();
  // The script decides, and only the text "true" lets the load start.
  return evaluate("appUtils.nativeWebViewCallback(" + quoted(url) + ")") == "true";
}

void IraveziOAuth::webViewKitDidLoadWithNetworkError(IVWebViewKit& kit, const platform::ErrorRef&) {
  // A network error on the script page closes it. Errors on other kits are ignored.
  if (!ivJSUiKit_ || ivJSUiKit_->webViewKit().get() != &kit) return;
  closeNativeWebView();
}

}  // namespace talvenor
