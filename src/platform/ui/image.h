// An image: decoded pixels (RGBA, 8 bits a channel) with a scale, made from
// files or data (PNG, JPEG, GIF with its frames) through stb, or looked up
// by name among the bundle's resources. Its size is in points: pixels over
// scale, and a file named "name@2x.ext" has scale 2. Images can carry
// stretch caps and encode to PNG or JPEG.
//
// An image also carries the orientation its maker gave it: the pixels are
// kept as stored, and the orientation says how they are turned (and
// mirrored) for display, so a left or right image's size in points has its
// pixel width and height swapped. New images can be cut from, resampled
// from or turned from an image's stored pixels.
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
#include "platform/graphics/color.h"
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

// How the stored pixels are shown. Up shows them as stored; Down turns them
// by a half turn; Left by a quarter turn counter-clockwise; Right by a
// quarter turn clockwise; the mirrored forms also flip them horizontally.
// The values are the platform's orientation codes 0 to 7.
enum class ImageOrientation {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

class Image final : public Object {
 public:
  // A bundle image by name: "name" (extension "png" when none is given),
  // the "@2x" file preferred on a scale-2 screen, under the main bundle's
  // resources (its root or its "images" folder). nullptr when missing.
  static std::shared_ptr<Image> imageNamed(const std::string& name);
  // nullptr when the file is missing or not an image. Unlimited: for the
  // application's own files; a file from outside decodes through the
  // codec's limited decoder (codec/image/image_decoding.h).
  static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
  // The scale a file's name gives its image: 2 for "name@2x.png", 3 for
  // "@3x", else 1.
  static double scaleOfFile(const std::string& path);
  // nullptr when the bytes are no image or decoding would pass `limits`.
  // `name` is what dumps show (a file's name); empty for data.
  static std::shared_ptr<Image> imageWithData(const Data& data, double scale = 1,
                                              const ImageDecodingLimits& limits = {}, std::string name = {});
  // An image of the given pixels. REQUIRES: rgba.size() == width * height * 4.
  static std::shared_ptr<Image> imageWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                                double scale = 1);
  // The same pixels with another scale and orientation.
  static std::shared_ptr<Image> imageWithImage(const Image& image, double scale, ImageOrientation orientation);
  // An animated image of frames shown for `duration` seconds in all.
  static std::shared_ptr<Image> animatedImageWithImages(std::vector<std::shared_ptr<Image>> images,
                                                        double duration);

  // In points, as shown: pixels over scale, width and height swapped for
  // the left and right orientations.
  Size size() const;
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }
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

  // New images from the stored pixels (orientation not applied), each
  // upright (orientation up); nullptr when there are no pixels to make one.
  //
  // The pixels under `rect` (in pixels of the stored image, made integral
  // outwards and cut to the image's bounds), at scale 1; nullptr when
  // nothing of the rectangle lies on the image.
  std::shared_ptr<Image> imageByCroppingToPixelRect(const Rect& rect) const;
  // The pixels resampled to width x height (stb's resizer, which filters
  // when it shrinks), at the same scale; nullptr for a size below 1 pixel.
  std::shared_ptr<Image> imageResampledToPixelSize(int width, int height) const;
  // The pixels turned clockwise by `quarterTurns` quarter turns (negative
  // turns counter-clockwise; 2 is a half turn), at the same scale.
  std::shared_ptr<Image> imageTurnedByQuarterTurns(int quarterTurns) const;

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
  ImageOrientation orientation_ = ImageOrientation::Up;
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
// A colour that paints by tiling the image (colorWithPatternImage); a
// plain clear colour without an image.
Color colorWithPatternImage(std::shared_ptr<const Image> image);
// The image a pattern colour tiles; nullptr for a plain colour.
std::shared_ptr<const Image> patternImageOf(const Color& color);

std::optional<Data> ImagePNGRepresentation(const Image& image);
// The image scaled down by the largest factor (at most 1) that fits it
// within `bounds` pixels, nearest pixel: the image itself when it fits
// already, nullptr when it has no pixels.
std::shared_ptr<Image> ImageFittedToPixels(const std::shared_ptr<Image>& image, Size bounds);
// JPEG data at a quality from 0.0 (smallest) to 1.0 (best).
std::optional<Data> ImageJPEGRepresentation(const Image& image, double quality);

}  // namespace talvenor::platform
