// VC_More: the settings tab's root controller. For now it shows an empty
// view; the account and settings screens fill it.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_More final : public platform::ViewController {
 public:
  // The screen's layout name is kept for when the screen is built.
  VC_More(std::string nibName = "MySTViewController5.21");
  void viewDidLoad() override;

 private:
  std::string nibName_;
};

}  // namespace talvenor
