// A phone about to share to Pim: the Pim share API's fresh phone
// (PimApiTest) with the application's own bundle (and so the built-in
// script package), the peer stand-in on loopback as every peer host, the
// application registered with the scheme, and a script bridge whose
// run environment has "nativeApi" registered, as the sign-in facade does.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "peers/peers_server.h"
#include "pim_api_fixture.h"
#include "platform/ui/image.h"
#include "platform/ui/web_view.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/IraveziJSRunEnv.h"
#include "sdk/PimApi/JSPimApi.h"
#include "sdk/PimApi/JsUpdateManager.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "support/pim_script_bootstrap.h"
#include "support/run_until.h"

namespace talvenor::testing {

class PimShareTest : public PimApiTest {
 protected:
  PimShareTest() {
    platform::Bundle::setMainBundlePath(previousBundle_);
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    if (!server_) ADD_FAILURE() << error;
    environment_.set("TALVENOR_PEER_HOST", server_ ? server_->origin() : "http://127.0.0.1:1");
    PimApiDatastore::instance().setScheme(kScheme);
    webView_ = platform::WebView::create();
    // The shares' checks pass megabytes through the bridge: their page has
    // time enough for any machine, as budgets are tested elsewhere.
    platform::ScriptLimits ample = webView_->scriptLimits();
    ample.seconds = kHangSeconds;
    webView_->setScriptLimits(ample);
    bridge_ = IVOSDKJSBridge::initializeWithUpdateManager(std::make_shared<JsUpdateManager>(), webView_, std::nullopt,
                                                          std::weak_ptr<platform::WebViewDelegate>());
    if (!bridge_) {
      ADD_FAILURE() << "no bridge";
      return;
    }
    run(kBootstrap);
    if (!bridge_->JSRunEnv()->registNativeObj(JSPimApi::scriptObject())) ADD_FAILURE() << "nativeApi not registered";
  }
  ~PimShareTest() override {
    if (bridge_) bridge_->deinit();
    if (server_) server_->stop();
  }

  std::string run(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }
  std::string url(const std::string& path) const { return server_->origin() + path; }
  // Makes the message the share the scripts decide on.
  void park(const std::shared_ptr<PimApiMessage>& message) {
    bridge_->setPoolObject(IVOSDKJSBridge::kShareMessageKey, platform::Value(message));
  }
  // A link share with a preview URL (none for "") and preview bytes.
  static std::shared_ptr<PimApiMessage> linkShare(const std::string& previewURL, OptionalBytes preview = {}) {
    auto link = PimApiURLObject::objectWithURL(
        platform::URL::URLWithString("https://exam.example/bank/7"), std::string("A bank"), std::string("Questions"),
        previewURL.empty() ? std::nullopt : platform::URL::URLWithString(previewURL), PimApiURLObject::kPlainLink);
    link->setPreviewImageData(std::move(preview));
    return PimApiMessage::messageWithObject(link);
  }
  static std::shared_ptr<PimApiURLObject> linkOf(const std::shared_ptr<PimApiMessage>& message) {
    return std::dynamic_pointer_cast<PimApiURLObject>(message->object());
  }
  // The last line of the log; "" when none.
  std::string lastLogLine() const {
    const auto lines = logLines();
    return lines.empty() ? "" : lines.back();
  }

  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<IVOSDKJSBridge> bridge_;
};

}  // namespace talvenor::testing
