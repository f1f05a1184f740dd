/*
 * Implements the web view delegate that turns bridge-scheme frame loads into native calls.
 * initWithWebView wires the delegate and installs the URL cache. registNativeObj stores an
 * IraveziJSObject in nativeObjPool_ and pushes its function list into the page. Each load request
 * is checked in order: scheme, origin (isOwnCall), the turn's allowance, and then serveCall.
 * serveCall finds the object and method, converts the query values by argument code, runs the
 * target's selector and writes the result back into the page.
 */
#include "sdk/PimApi/IraveziJSRunEnv.h"

#include "codec/json/rd_json.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/IraveziURLCache.h"

namespace talvenor {

namespace {

using platform::Value;
namespace values = iravezi_js_values;

// The bridge's document: the web view's initial one, or the blank page
// loaded without a base URL.
constexpr std::string_view kBridgeDocument = "about:blank";
// Systems of this major version need the blank page loaded.
constexpr int kBlankPageSystemVersion = 4;

int systemMajorVersion() { return Value(platform::Device::currentDevice().systemVersion()).intValue(); }

// An absent URL never counts as the bridge document, so a view without a page URL serves no calls.
bool isBridgeDocument(const std::optional<platform::URL>& url) {
  return url && url->absoluteString() == kBridgeDocument;
}

}  // namespace

std::shared_ptr<IraveziJSRunEnv> IraveziJSRunEnv::initWithWebView(std::shared_ptr<platform::WebView> webview,
                                                                  std::weak_ptr<platform::WebViewDelegate> theDelegate) {
  std::shared_ptr<IraveziJSRunEnv> env(new IraveziJSRunEnv());
  env->webview_ = std::move(webview);
  env->theDelegate_ = std::move(theDelegate);
  // env is already owned by a shared_ptr at this point, and the delegate setter receives that
  // pointer.
  if (env->webview_) env->webview_->setDelegate(env);
  // Every construction replaces the process-wide shared URL cache, not only one for this view.
  platform::URLCache::setSharedURLCache(std::make_shared<IraveziURLCache>());
  if (env->webview_ && systemMajorVersion() == kBlankPageSystemVersion) {
    // With no base URL the page keeps the bridge document's address, so isOwnCall still accepts
    // calls on these systems.
    env->webview_->loadHTMLString(kBlankPage, std::nullopt);
  }
  return env;
}

std::optional<std::string> IraveziJSRunEnv::methodsJSON(const IraveziJSObject& object) {
  std::vector<Value> functions;
  for (const IraveziMethodDescription& method : object.methodList()) {
    functions.emplace_back(platform::Dictionary::make(
        {{"funcName", Value(method.jsMethodKey)},
         {"argNum", Value(platform::Number(static_cast<long long>(method.attribute.size())))}}));
  }
  IVOSDKRDJSON json;
  return json.stringWithObject(Value(platform::Array::make(std::move(functions))));
}

bool IraveziJSRunEnv::registNativeObj(const std::shared_ptr<IraveziJSObject>& object) {
  if (!object || !object->registerObj() || object->jsObjKey().empty()) return false;
  // A name already in the pool is replaced. The pool owns the description, but the description
  // holds its target only weakly.
  nativeObjPool_[object->jsObjKey()] = object;
  if (auto functions = methodsJSON(*object); functions && webview_) {
    // Both the name and the JSON go through quotedLiteral, so quotes or line breaks in them cannot
    // close the single-quoted script strings.
    webview_->stringByEvaluatingJavaScriptFromString("SendCmd.createClass('" + values::quotedLiteral(object->jsObjKey()) +
                                                     "','" + values::quotedLiteral(*functions) + "')");
  }
  return true;
}

bool IraveziJSRunEnv::removeRegistObjForKey(const std::string& key) {
  // Only the native side forgets the object; later calls to it fail the pool lookup in serveCall.
  nativeObjPool_.erase(key);
  return true;
}

const IraveziMethodDescription* IraveziJSRunEnv::findMethodIn(const IraveziJSObject& object, const std::string& key) {
  for (const IraveziMethodDescription& method : object.methodList()) {
    if (method.jsMethodKey == key) return &method;
  }
  return nullptr;
}

bool IraveziJSRunEnv::isOwnCall(const platform::WebView& webView, const platform::URLRequest& request) const {
  // All three must hold: the request comes from this environment's own view, that view shows the
  // bridge document, and the request's main document is that document as well.
  return &webView == webview_.get() && isBridgeDocument(webview_->pageURL()) &&
         isBridgeDocument(request.mainDocumentURL());
}

bool IraveziJSRunEnv::serveCall(const platform::URL& url) {
  auto entry = nativeObjPool_.find(url.host().value_or(std::string()));
  if (entry == nativeObjPool_.end()) return false;
  // The copy keeps the description alive even if the call it serves removes or replaces its pool
  // entry.
  const std::shared_ptr<IraveziJSObject> object = entry->second;  // kept for the call
  std::string function = url.path();
  if (!function.empty() && function.front() == '/') function.erase(0, 1);
  const IraveziMethodDescription* method = findMethodIn(*object, function);
  auto target = object->registerObj();
  // A target that has gone away fails the call the same way an unknown method does.
  if (!method || !target || !target->respondsToSelector(method->methodSel)) return false;

  auto lookup = [this](const std::string& key) -> std::shared_ptr<IraveziScriptTarget> {
    auto found = nativeObjPool_.find(key);
    return found == nativeObjPool_.end() ? nullptr : found->second->registerObj();
  };
  const std::vector<std::string> given = values::parseQueryParams(url.query().value_or(std::string()));
  // Arguments are sized by the selector, not the query: missing values stay absent and extra ones
  // are dropped. attribute[i] stays in range because its size equals funcArgumentNumber.
  std::vector<Value> arguments(method->funcArgumentNumber());
  for (std::size_t i = 0; i < arguments.size() && i < given.size(); ++i) {
    // A value that fails to unescape is passed as kMissingText rather than dropped, so later
    // positions stay aligned.
    const std::string text = platform::removingPercentEscapes(given[i]).value_or(std::string(values::kMissingText));
    arguments[i] = values::argumentFromScript(method->attribute[i], text, lookup);
  }
  const Value result = target->performSelector(method->methodSel, arguments);
  // A result the return code cannot render is also sent as kMissingText.
  const std::string text = values::resultForScript(method->returnType, result).value_or(std::string(values::kMissingText));
  if (webview_) webview_->stringByEvaluatingJavaScriptFromString("SendCmd.setReturnValue('" + values::quotedLiteral(text) + "')");
  return true;
}

bool IraveziJSRunEnv::webViewShouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                                        platform::WebViewNavigationType navigationType) {
  const auto& url = request.url();
  // Loads outside the bridge scheme, including requests without a URL, go to the second delegate.
  // When there is none, they are allowed.
  if (!url || url->scheme() != kCallScheme) {
    auto second = theDelegate();
    return !second || second->webViewShouldStartLoadWithRequest(webView, request, navigationType);
  }
  if (!isOwnCall(webView, request)) return false;
  // The allowance is taken before serveCall, so a call later refused for an unknown object or
  // method still uses up the turn's budget.
  if (!takeCallAllowance(webView, url->absoluteString().size())) return false;
  return serveCall(*url);
}

bool IraveziJSRunEnv::takeCallAllowance(const platform::WebView& webView, std::size_t bytes) {
  // A new turn number from the view resets both counters, so all calls made within one turn share
  // one budget.
  if (webView.scriptTurnsBegun() != countedTurn_) {
    countedTurn_ = webView.scriptTurnsBegun();
    callsThisTurn_ = 0;
    callBytesThisTurn_ = 0;
  }
  // Written as bytes > limit − used, which cannot overflow, and used never exceeds the limit. With
  // 1,048,000 of 1,048,576 bytes used, a 700-byte call is refused and a 576-byte call is accepted.
  if (callsThisTurn_ >= kMaximumCallsPerTurn || bytes > kMaximumCallBytesPerTurn - callBytesThisTurn_) return false;
  ++callsThisTurn_;
  callBytesThisTurn_ += bytes;
  return true;
}

void IraveziJSRunEnv::webViewDidStartLoad(platform::WebView& webView) {
  // Load events are forwarded only while the second delegate still exists; this environment keeps
  // nothing from them.
  if (auto second = theDelegate()) second->webViewDidStartLoad(webView);
}

void IraveziJSRunEnv::webViewDidFinishLoad(platform::WebView& webView) {
  if (auto second = theDelegate()) second->webViewDidFinishLoad(webView);
}

void IraveziJSRunEnv::webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) {
  if (auto second = theDelegate()) second->webViewDidFailLoadWithError(webView, error);
}

}  // namespace talvenor
