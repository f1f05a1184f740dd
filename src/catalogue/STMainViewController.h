// STMainViewController: the home tab's root controller, the catalogue's
// start page. On the first start (while the user default "isFirstLoading"
// is not "NOT") it lays the followed-category chooser over the whole
// application and takes it away, fading, when the choice is finished
// ("haveSelectedAttentionClassesComplete"). Its pages come with the home
// tab's lists.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view_controller.h"

namespace talvenor {

class FirstPageSeletedAttentionClassViewController;

// The user default that reads "NOT" once the chooser has been shown.
inline constexpr const char* kIsFirstLoadingDefaultsKey = "isFirstLoading";
inline constexpr const char* kChooserShownValue = "NOT";

class STMainViewController final : public platform::ViewController {
 public:
  STMainViewController();
  ~STMainViewController() override;

  void viewDidLoad() override;
  // The choice is finished: stop observing; the chooser fades out over
  // 0.3 s and is then removed and released.
  void haveSelectedAttentionClassesComplete();

  // The chooser while it is shown on the first start, else nullptr.
  std::shared_ptr<FirstPageSeletedAttentionClassViewController> fpacc() const { return fpacc_; }

 private:
  // Marks the chooser shown (saved at once, so an interrupted first start
  // does not show it again) and lays it over the root controller's view.
  void showChooserOnFirstStart();

  std::shared_ptr<FirstPageSeletedAttentionClassViewController> fpacc_;
};

}  // namespace talvenor
