#include "catalogue/VC_DownLoad.h"

#include "platform/graphics/color.h"
#include "platform/ui/view.h"

namespace talvenor {

VC_DownLoad::VC_DownLoad(std::string nibName) : nibName_(std::move(nibName)) {
  setTitle("我的题库");
}

void VC_DownLoad::viewDidLoad() {
  view()->setBackgroundColor(platform::Color::whiteColor());
}

}  // namespace talvenor
