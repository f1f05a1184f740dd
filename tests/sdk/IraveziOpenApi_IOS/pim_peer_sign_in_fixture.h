// The Pim sign-in client of IraveziOAuthTest with what a sign-in through a
// peer needs around it: the application hands every URL it is opened with
// to the SDK (OpenURLEntry), the simulated Pim application sits beside it
// and is removed after each test, and the web sign-in page's own web view
// can be looked at.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "iravezi_oauth_fixture.h"
#include "open_url_entry.h"
#include "peerapps/pim_application.h"
#include "platform/ui/application.h"
#include "platform/ui/web_view.h"

namespace talvenor::testing {

class PimPeerSignInTest : public IraveziOAuthTest {
 protected:
  void SetUp() override {
    IraveziOAuthTest::SetUp();
    platform::Application::sharedApplication()->setDelegate(forwarder_);
  }
  void TearDown() override {
    pim_.remove();
    IraveziOAuthTest::TearDown();
  }

  // The web sign-in page's own web view, once it shows a page.
  std::shared_ptr<platform::WebView> signInPage() {
    const auto& kit = client_->loginViewKit();
    if (!kit || !kit->webViewController()) return nullptr;
    auto view = kit->webViewController()->webview();
    return view && !view->isLoading() && view->pageURL() ? view : nullptr;
  }

  std::shared_ptr<OpenURLEntry> forwarder_ = std::make_shared<OpenURLEntry>();
  peerapps::PimApplication pim_;
};

}  // namespace talvenor::testing
