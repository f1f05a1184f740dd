// Shared pieces of the web view tests: a delegate that logs every call
// with the turn of the main loop it came on (and can refuse navigations),
// a fixture that writes page files into its own sandbox and serves the
// main loop turn by turn, and a JSON string literal for script arguments.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/net/url_request.h"
#include "platform/ui/web_view.h"
#include "support/sandbox_fixture.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {

inline std::string navigationName(WebViewNavigationType type) {
  switch (type) {
    case WebViewNavigationType::LinkClicked: return "link";
    case WebViewNavigationType::Other: return "other";
    case WebViewNavigationType::FormSubmitted: return "form";
    default: return "type " + std::to_string(static_cast<int>(type));
  }
}

class RecordingWebDelegate final : public WebViewDelegate {
 public:
  Log log;
  int turn = 0;  // set by the fixture as it serves the loop
  std::set<std::string> refusedSchemes;
  std::set<std::string> refusedURLs;
  bool refuseEverything = false;
  // A refusing delegate also stops the load, as a closing screen does.
  bool stopsOnRefusal = false;

  bool webViewShouldStartLoadWithRequest(WebView& webView, const URLRequest& request,
                                         WebViewNavigationType type) override {
    const std::string url = request.url() ? request.url()->absoluteString() : "";
    add("should-start " + navigationName(type) + " " + url);
    const std::string scheme = request.url() ? request.url()->scheme().value_or("") : "";
    const bool allowed = !refuseEverything && !refusedSchemes.count(scheme) && !refusedURLs.count(url);
    if (!allowed && stopsOnRefusal) webView.stopLoading();
    return allowed;
  }
  void webViewDidStartLoad(WebView&) override { add("did-start"); }
  void webViewDidFinishLoad(WebView&) override { add("did-finish"); }
  void webViewDidFailLoadWithError(WebView&, const ErrorRef& error) override {
    add("did-fail " + error->domain() + " " + std::to_string(error->code()));
  }

 private:
  void add(const std::string& what) { log.push_back(std::to_string(turn) + " " + what); }
};

class WebViewTest : public UiTest {
 protected:
  WebViewTest() : webView_(WebView::create(Rect(0, 0, 320, 400))), delegate_(std::make_shared<RecordingWebDelegate>()) {
    webView_->setDelegate(delegate_);
  }

  // Writes a page file into the sandbox and answers its file URL.
  URL writePage(const std::string& name, const std::string& content) {
    const std::string path = sandbox_.temporary() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return URL::fileURLWithPath(path);
  }

  // Serves the main loop one turn at a time until it goes quiet.
  void runTurns(int turns = 6) {
    for (int i = 0; i < turns; ++i) {
      ++delegate_->turn;
      RunLoop::main()->runOnce();
    }
  }

  void load(const URL& url) { webView_->loadRequest(URLRequest(url)); }

  // Loads a page and serves the loop until it has finished or failed.
  void loadAndWait(const URL& url) {
    load(url);
    ASSERT_TRUE(talvenor::testing::runUntil([&] { return !webView_->isLoading(); }));
  }

  talvenor::testing::ScopedSandbox sandbox_;
  std::shared_ptr<WebView> webView_;
  std::shared_ptr<RecordingWebDelegate> delegate_;
};

// A JSON string literal of the text (what the screens pass to creat).
inline std::string jsonLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", ch);
          out += escape;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  return out + "\"";
}

}  // namespace talvenor::platform::testing
