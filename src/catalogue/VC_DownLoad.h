// VC_DownLoad: the root controller of the user's banks tab. For now it
// shows an empty view; the downloads screen fills it.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_DownLoad final : public platform::ViewController {
 public:
  // The screen's layout name is kept for when the screen is built.
  VC_DownLoad(std::string nibName = "VC_DownLoad");
  void viewDidLoad() override;

 private:
  std::string nibName_;
};

}  // namespace talvenor
