// STMainViewController: the home tab's root controller, the catalogue's
// start page. For now it shows an empty view; the catalogue fills it.
//
// Thread safety: main thread only.
#pragma once

#include "platform/ui/view_controller.h"

namespace talvenor {

class STMainViewController final : public platform::ViewController {
 public:
  STMainViewController();
  void viewDidLoad() override;
};

}  // namespace talvenor
