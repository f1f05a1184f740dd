/*
 * Keeps a per-thread stack of recording image contexts, each owning its DrawingContext, and
 * mirrors it onto the drawing-context stack. Begin pushes onto both stacks and end pops both. An
 * image is taken only from the innermost context, and only while it is still the current drawing
 * context.
 */
#include "platform/ui/image_context.h"

#include <cmath>
#include <vector>

#include "platform/ui/device.h"

namespace talvenor::platform {

namespace {

struct ImageContext {
  std::unique_ptr<DrawingContext> context;
  bool opaque;
  double scale;
};

thread_local std::vector<ImageContext> imageContexts;

}  // namespace

void beginImageContextWithOptions(Size size, bool opaque, double scale) {
  // Any scale of zero or below, negative included, falls back to the main screen's scale.
  if (scale <= 0) scale = Screen::mainScreen().scale();
  imageContexts.push_back({std::make_unique<DrawingContext>(size), opaque, scale});
  DrawingContext::pushContext(imageContexts.back().context.get());
}

void beginImageContext(Size size) { beginImageContextWithOptions(size, false, 1); }

std::shared_ptr<Image> imageFromCurrentImageContext() {
  // Also nullptr when another drawing context has been pushed over the innermost image context.
  if (imageContexts.empty() || DrawingContext::current() != imageContexts.back().context.get()) return nullptr;
  const ImageContext& open = imageContexts.back();
  Size size = open.context->size();
  // Points times scale, rounded: 10.3 points at scale 2 gives 21 pixels.
  int width = static_cast<int>(std::lround(size.width * open.scale));
  int height = static_cast<int>(std::lround(size.height * open.scale));
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  if (open.opaque) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
  }
  auto image = Image::imageWithPixels(width, height, std::move(pixels), open.scale);
  if (image) image->setDrawnOperations(open.context->operations());
  return image;
}

void endImageContext() {
  if (imageContexts.empty()) return;
  // The entry is dropped even when its context is no longer current, and dropping it destroys its
  // DrawingContext.
  if (DrawingContext::current() == imageContexts.back().context.get()) DrawingContext::popContext();
  imageContexts.pop_back();
}

}  // namespace talvenor::platform
