// Hiding a web view's shadow images: the image views directly inside each
// scroll view among the web view's subviews, which screens that show a
// text on a plain background do not want.
//
// Thread safety: main thread only.
#pragma once

#include "platform/ui/web_view.h"

namespace talvenor {

void hideWebViewShadows(platform::WebView& webView);

}  // namespace talvenor
