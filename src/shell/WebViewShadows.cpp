/*
 * Hides every image view that is a direct child of any scroll view directly under the web view,
 * and leaves other subviews untouched.
 */
#include "shell/WebViewShadows.h"

#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"

namespace talvenor {

void hideWebViewShadows(platform::WebView& webView) {
  for (const auto& subview : webView.subviews()) {
    if (!std::dynamic_pointer_cast<platform::ScrollView>(subview)) continue;
    for (const auto& inner : subview->subviews()) {
      if (std::dynamic_pointer_cast<platform::ImageView>(inner)) inner->setHidden(true);
    }
  }
}

}  // namespace talvenor
