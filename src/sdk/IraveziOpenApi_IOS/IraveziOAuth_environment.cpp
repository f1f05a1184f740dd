// The Pim sign-in client's script environment: the hidden web view with
// the script bridge over it, the registration of the native objects, the
// process-wide login counter and the script calls.
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"

#include "sdk/IraveziOpenApi_IOS/CommonSDK.h"
#include "sdk/IraveziOpenApi_IOS/IraveziScriptBootstrap.h"
#include "sdk/IraveziOpenApi_IOS/IraveziScriptObjects.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/IraveziJSValues.h"

namespace talvenor {

namespace {

// Main thread only.
int& processLoginCounter() {
  static int counter = 0;
  return counter;
}

}  // namespace

int IraveziOAuth::loginCounter() { return processLoginCounter(); }

void IraveziOAuth::setLoginCounter(int value) { processLoginCounter() = value; }

void IraveziOAuth::initWithJsSDK() {
  if (webView_) webView_->setDelegate({});
  webView_ = platform::WebView::create();
  // The bridge loads the verified package and becomes the web view's
  // delegate; it forwards the other web-view events to this client.
  auto bridge = IVOSDKJSBridge::initializeWithUpdateManager(jsUpdateManager_, webView_,
                                                            platform::URL::URLWithString("file/"), weak_from_this());
  bridge_ = bridge;
  if (bridge) bridge->evaluateJavascript(kIraveziScriptBootstrap);
}

bool IraveziOAuth::hasEnvironment() const { return bridge_.lock() != nullptr; }

void IraveziOAuth::jsRegister() {
  auto bridge = bridge_.lock();
  if (!bridge || !bridge->JSRunEnv()) return;
  IraveziScriptObjects::jsRegister(*bridge->JSRunEnv(), scriptObject());
}

void IraveziOAuth::registerAndInit() {
  jsRegister();
  evaluate("iravezi.iauth.init(" + quoted(appId_) + ");");
}

std::string IraveziOAuth::evaluate(const std::string& script) const {
  auto bridge = bridge_.lock();
  return bridge ? bridge->evaluateJavascript(script) : std::string();
}

std::string IraveziOAuth::quoted(const std::string& text) {
  return "'" + iravezi_js_values::quotedLiteral(text) + "'";
}

bool IraveziOAuth::jsCall(const std::string& method, const std::string& category, const std::string& callback) {
  return evaluate(category + "." + method + "(" + quoted(callback) + "," + quoted(callback) + ")") == "true";
}

platform::Value IraveziOAuth::JSONValue(const std::string& text) { return CommonSDK::JSONValue(text); }

bool IraveziOAuth::webViewShouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest&,
                                                     platform::WebViewNavigationType) {
  return true;
}

void IraveziOAuth::webViewDidFinishLoad(platform::WebView&) { registerAndInit(); }

}  // namespace talvenor
