// Image contexts (UIGraphicsBeginImageContextWithOptions and friends): a
// recording drawing context of a given size that becomes the current one
// and yields an Image of that size and scale. No pixels are rendered: the
// image's pixels are clear (or opaque black for an opaque context), and it
// carries the operations drawn into it so tests can see them.
//
// Thread safety: per thread, like the current drawing context.
#pragma once

#include <memory>

#include "platform/graphics/drawing_context.h"
#include "platform/ui/image.h"

namespace talvenor::platform {

// Opens an image context and makes it current; scale 0 takes the screen's.
void beginImageContextWithOptions(Size size, bool opaque, double scale);
void beginImageContext(Size size);
// The current image context's picture so far; nullptr with none open.
std::shared_ptr<Image> imageFromCurrentImageContext();
// Closes the innermost image context.
void endImageContext();

}  // namespace talvenor::platform
