// The reduction of a picture before it is uploaded as a link's preview:
// the picture, turned upright by its orientation, is scaled so that its
// shorter side fits its bound and cut around its centre to the bounds.
// For 140 x 140 the shorter side becomes 140 and the longer one is cut to
// 140 around the centre; a picture already within the bounds is returned
// as it is, the same object.
//
// Thread safety: a pure function.
#pragma once

#include <memory>

#include "platform/ui/image.h"

namespace talvenor::pim_image_reduction {

// The picture reduced to fit `width` x `height` pixels; nullptr for no
// picture, a negative bound or a bound that leaves no pixel.
std::shared_ptr<platform::Image> reducedImage(const std::shared_ptr<platform::Image>& image, double width,
                                              double height);

}  // namespace talvenor::pim_image_reduction
