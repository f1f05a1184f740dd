#include "catalogue/STMainViewController.h"

#include "platform/graphics/color.h"
#include "platform/ui/view.h"

namespace talvenor {

STMainViewController::STMainViewController() {
  setTitle("全部题库");
}

void STMainViewController::viewDidLoad() {
  view()->setBackgroundColor(platform::Color::whiteColor());
}

}  // namespace talvenor
