/*
 * Chooses the tall layout from the main screen's height in points.
 */
#include "shell/ScreenLayout.h"

#include "platform/ui/device.h"

namespace talvenor {

bool isTallScreen() {
  return platform::Screen::mainScreen().bounds().size.height >= 568;
}

}  // namespace talvenor
