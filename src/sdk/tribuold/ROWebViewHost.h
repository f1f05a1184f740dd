// ROWebViewHost: the web view and activity indicator that the older Tribu
// client's page controllers carry (the authorisation and widget pages, the
// payment pages), and what they do alike with them: load a page as a POST
// without a body with every parameter in the query, stop it, read a
// redirect's parameters and hand a link to the system browser.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class ROWebViewHost {
 public:
  virtual ~ROWebViewHost() = default;

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }

  // The parameters a redirect carries: its fragment's, or its query's when
  // it has no fragment.
  static platform::DictionaryRef redirectParams(const platform::URL& url);
  // Opens the URL in the system browser when it is http or https; other
  // schemes are never handed on.
  static void openInBrowser(const platform::URL& url);

 protected:
  // Makes the web view in `frame` (flexible width and height) and a large
  // white indicator centred on it that hides when stopped, on `parent`.
  void buildWebViews(const std::shared_ptr<platform::View>& parent, const platform::Rect& frame);
  // Loads `base` with `params` in its query, as a POST without a body,
  // with `delegate` as the web view's delegate; the indicator starts.
  void loadInWebView(const std::string& base, const platform::DictionaryRef& params,
                     std::weak_ptr<platform::WebViewDelegate> delegate);
  // Stops the page and forgets the web view's delegate, so a page event
  // that comes later reaches nothing.
  void stopPage();
  // Tells the page the status bar's orientation: "orientation" 90 on its
  // body in landscape, none otherwise.
  void tellPageOrientation();

 private:
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ActivityIndicatorView> indicatorView_;
};

}  // namespace talvenor
