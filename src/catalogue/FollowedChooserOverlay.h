// FollowedChooserOverlay: the followed-category chooser laid over the
// root controller's view (the whole application) by the screen that
// opened it: the home tab on the first start, the all-categories page's
// "[修改]". While it lies there the overlay listens for
// "haveSelectedAttentionClassesComplete"; then it stops listening, fades
// the chooser's view to transparent over 0.3 s, removes it and lets go of
// the chooser.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/graphics/geometry.h"

namespace talvenor {

class FirstPageSeletedAttentionClassViewController;

inline constexpr double kChooserFadeDuration = 0.3;  // seconds

class FollowedChooserOverlay final {
 public:
  FollowedChooserOverlay() = default;
  ~FollowedChooserOverlay();
  FollowedChooserOverlay(const FollowedChooserOverlay&) = delete;
  FollowedChooserOverlay& operator=(const FollowedChooserOverlay&) = delete;

  // Gives the chooser's view `frame` and lays it over the root controller's
  // view (nothing is shown without one, but the chooser is kept until the
  // choice ends).
  void show(std::shared_ptr<FirstPageSeletedAttentionClassViewController> chooser, platform::Rect frame);
  // The choice ended: fade out, remove, release.
  void haveSelectedAttentionClassesComplete();

  // The chooser while it is shown, else nullptr.
  std::shared_ptr<FirstPageSeletedAttentionClassViewController> chooser() const { return *slot_; }

 private:
  // Shared with the fade's completion, which may outlive the overlay.
  std::shared_ptr<std::shared_ptr<FirstPageSeletedAttentionClassViewController>> slot_ =
      std::make_shared<std::shared_ptr<FirstPageSeletedAttentionClassViewController>>();
};

}  // namespace talvenor
