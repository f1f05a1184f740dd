/*
 * Keeps the explanation video player in landscape: the orientation check and the mask both allow
 * only the two landscape sides, so portrait is refused.
 */
#include "practice/MyMPMoviePlayerController.h"

namespace talvenor {

bool MyMPMoviePlayerController::shouldAutorotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation) const {
  return orientation == platform::InterfaceOrientation::LandscapeRight ||
         orientation == platform::InterfaceOrientation::LandscapeLeft;
}

unsigned MyMPMoviePlayerController::supportedInterfaceOrientations() const {
  return platform::kInterfaceOrientationMaskLandscape;
}

}  // namespace talvenor
