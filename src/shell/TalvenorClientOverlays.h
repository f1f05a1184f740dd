// The loading overlays that TalvenorClient's callers share: a default
// loading overlay added over the whole root controller's view (the
// application delegate's allControllController) under a tag, and removed by
// that tag. They live beside the shared views rather than in the store,
// which must not depend on the application shell. The message box is
// TalvenorClient::showTheMessage.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace talvenor {

class TalvenorClientOverlays final {
 public:
  TalvenorClientOverlays() = delete;

  // A new overlay with the tag over the root controller's view; the view
  // argument is not used. Nothing happens without a root controller.
  static void addLoadingView(const std::shared_ptr<platform::View>& unused, int tag);
  // Removes every overlay with the tag from the root controller's view.
  static void removeLoadingView(const std::shared_ptr<platform::View>& unused, int tag);
};

}  // namespace talvenor
