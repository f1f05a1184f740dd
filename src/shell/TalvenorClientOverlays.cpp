/*
 * Adds and removes tagged loading overlays on the shell's overlay host view; removal is handed to
 * Unity by tag.
 */
#include "shell/TalvenorClientOverlays.h"

#include <vector>

#include "shell/AppShellHost.h"
#include "shell/CustomLoadingView.h"
#include "shell/Unity.h"

namespace talvenor {

void TalvenorClientOverlays::addLoadingView(const std::shared_ptr<platform::View>&, int tag) {
  auto host = AppShellHost::overlayHostView();
  if (!host) return;
  // The overlay covers the host's whole frame.
  auto overlay = CustomLoadingView::create(host->frame());
  overlay->setTag(tag);
  host->addSubview(overlay);
}

void TalvenorClientOverlays::removeLoadingView(const std::shared_ptr<platform::View>& unused, int tag) {
  Unity::removeLoadingView(unused, tag);
}

}  // namespace talvenor
