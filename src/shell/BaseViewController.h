// The base of the screens that keep their content below the status strip
// on system 7 and later: derived screens put their views into baseView,
// which starts 20 points lower (and is 20 points shorter) there, and fills
// the view on earlier systems.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class BaseViewController : public platform::ViewController {
 public:
  // Makes baseView behind every other subview of the view. Derived
  // screens call this first in their own viewDidLoad.
  void viewDidLoad() override;

  std::shared_ptr<platform::View> baseView() const { return baseView_; }

 private:
  std::shared_ptr<platform::View> baseView_;
};

}  // namespace talvenor
