#include "account/VC_More.h"

#include "platform/graphics/color.h"
#include "platform/ui/view.h"

namespace talvenor {

VC_More::VC_More(std::string nibName) : nibName_(std::move(nibName)) {
  setTitle("我的账户");
}

void VC_More::viewDidLoad() {
  view()->setBackgroundColor(platform::Color::whiteColor());
}

}  // namespace talvenor
