// An image: decoded pixels (RGBA, 8 bits a channel) with a scale, made from
// files or data (PNG, JPEG, GIF with its frames) through stb, or looked up
// by name among the bundle's resources. Its size is in points: pixels over
// scale, and a file named "name@2x.ext" has scale 2. Images can carry
// stretch caps and encode to PNG or JPEG.
//
// Thread safety: an Image is immutable once made; imageNamed keeps a cache
// and must be called on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/geometry.h"

namespace talvenor::platform {

// How much decoding may produce, for bytes from outside: the pixels of one
// frame and of all frames together. The decoder counts as it goes (the
// size it reads before allocating, then every frame it finishes) and stops
// with no image as soon as a count passes its limit.
struct ImageDecodingLimits {
  std::uint64_t maxFramePixels = UINT64_MAX;
  std::uint64_t maxTotalPixels = UINT64_MAX;
};

class Image final : public Object {
 public:
  // A bundle image by name: "name" (extension "png" when none is given),
  // the "@2x" file preferred on a scale-2 screen, under the main bundle's
  // resources (its root or its "images" folder). nullptr when missing.
  static std::shared_ptr<Image> imageNamed(const std::string& name);
  // nullptr when the file is missing or not an image.
  static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
  // nullptr when the bytes are no image or decoding would pass `limits`.
  static std::shared_ptr<Image> imageWithData(const Data& data, double scale = 1,
                                              const ImageDecodingLimits& limits = {});
  // An image of the given pixels. REQUIRES: rgba.size() == width * height * 4.
  static std::shared_ptr<Image> imageWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                                double scale = 1);
  // An animated image of frames shown for `duration` seconds in all.
  static std::shared_ptr<Image> animatedImageWithImages(std::vector<std::shared_ptr<Image>> images,
                                                        double duration);

  Size size() const { return Size{width_ / scale_, height_ / scale_}; }
  double scale() const { return scale_; }
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // The frames of an animated image (a GIF's frames), else empty.
  const std::vector<std::shared_ptr<Image>>& images() const { return frames_; }
  double duration() const { return duration_; }
  // The resource or file name it came from ("logo.png"), empty for images
  // made from data; shown in dumps.
  const std::string& name() const { return name_; }

  // A copy whose middle stretches: caps of leftCapWidth and topCapHeight
  // (the right and bottom caps are one pixel narrower than the rest).
  std::shared_ptr<Image> stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
  std::shared_ptr<Image> resizableImageWithCapInsets(const EdgeInsets& insets) const;
  int leftCapWidth() const { return leftCap_; }
  int topCapHeight() const { return topCap_; }
  const EdgeInsets& capInsets() const { return capInsets_; }
  bool isResizable() const { return resizable_; }

  // Draws into the current drawing context (recorded with the name).
  void drawInRect(const Rect& rect) const;
  void drawAtPoint(Point point) const;

  // What was drawn to make the image, when it came from an image context.
  const std::vector<DrawOperation>& drawnOperations() const { return drawn_; }
  void setDrawnOperations(std::vector<DrawOperation> operations) { drawn_ = std::move(operations); }

  std::string className() const override { return "Image"; }
  std::string description() const override;

  Image(int width, int height, std::vector<std::uint8_t> rgba, double scale);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  double scale_;
  std::vector<std::shared_ptr<Image>> frames_;
  double duration_ = 0;
  std::string name_;
  int leftCap_ = 0;
  int topCap_ = 0;
  EdgeInsets capInsets_;
  bool resizable_ = false;
  std::vector<DrawOperation> drawn_;
};

// PNG data of the image (nullopt when it has no pixels).
std::optional<Data> ImagePNGRepresentation(const Image& image);
// JPEG data at a quality from 0.0 (smallest) to 1.0 (best).
std::optional<Data> ImageJPEGRepresentation(const Image& image, double quality);

}  // namespace talvenor::platform
