/*
 * Identifies image bytes by their leading bytes and decodes them, turning GIFs with several frames
 * into animated images. It also redraws images, animated ones frame by frame, to fill a target
 * size, and picks a display scale from a cache key. All decoding goes through
 * decodeImageWithinLimits with a header read from the same bytes. Scaling and cropping draws every
 * frame onto one shared canvas held in memory.
 */
#include "ui/RemoteImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/ui/device.h"

namespace talvenor {

using platform::Data;
using platform::Image;

namespace {

const std::uint8_t kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

std::shared_ptr<Image> withScale(const Image& image, double scale) {
  return Image::imageWithPixels(image.pixelWidth(), image.pixelHeight(), image.rgba(), scale);
}

}  // namespace

std::optional<std::string> contentTypeForImageData(const Data& data) {
  if (data.empty()) return std::nullopt;
  // Only the first byte decides, except for 0x52, which also needs both four-byte tags at their
  // offsets.
  switch (data[0]) {
    case 0xFF: return "image/jpeg";
    case 0x89: return "image/png";
    case 0x47: return "image/gif";
    case 0x49:
    case 0x4D: return "image/tiff";
    case 0x52:
      if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
          std::memcmp(data.data() + 8, "WEBP", 4) == 0) {
        return "image/webp";
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

bool imageDataHasPNGPrefix(const Data& data) {
  return data.size() >= sizeof kPNGSignature && std::memcmp(data.data(), kPNGSignature, sizeof kPNGSignature) == 0;
}

std::shared_ptr<Image> ri_imageWithData(const Data& data) {
  // A nullopt type compares unequal to the string, so unrecognised bytes go to the plain decoder.
  if (contentTypeForImageData(data) == "image/gif") return ri_animatedGIFWithData(data);
  return decodeImageWithinLimits(data, RemoteImageHeader::read(data), 1);
}

std::shared_ptr<Image> ri_animatedGIFWithData(const Data& data) {
  if (data.empty()) return nullptr;
  RemoteImageHeader header = RemoteImageHeader::read(data);
  // A header reporting fewer than two frames is decoded as a still image at scale 1, not at the
  // screen's scale.
  if (header.frameCount < 2) return decodeImageWithinLimits(data, header, 1);
  auto decoded = decodeImageWithinLimits(data, header, platform::Screen::mainScreen().scale());
  if (!decoded) return nullptr;
  std::vector<std::shared_ptr<Image>> frames = decoded->images();
  // The decoder may produce fewer frames than the header declared, and then its image is returned
  // as it is.
  if (frames.size() < 2) return decoded;
  double duration = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) duration += frameDurationAtIndex(i, header);
  if (duration == 0) duration = 0.1 * static_cast<double>(frames.size());
  return Image::animatedImageWithImages(std::move(frames), duration);
}

double frameDurationAtIndex(std::size_t index, const RemoteImageHeader& source) {
  constexpr double kDefaultDuration = 0.1;
  // A frame past the end of the delay list, or one with no declared delay, gets the default.
  if (index >= source.frameDelays.size() || !source.frameDelays[index]) return kDefaultDuration;
  double delay = *source.frameDelays[index];
  // For example, a delay of 0.01 s becomes 0.1 s, while 0.02 s is kept.
  return delay < 0.011 ? kDefaultDuration : delay;
}

std::shared_ptr<Image> ri_animatedGIFNamed(const std::string& name) {
  auto bundle = platform::Bundle::mainBundle();
  auto decodeResource = [&](const std::string& resource) -> std::shared_ptr<Image> {
    auto path = bundle->pathForResource(resource, "gif");
    if (!path) return nullptr;
    auto data = platform::FileManager::defaultManager().contentsAtPath(*path);
    return data ? ri_animatedGIFWithData(*data) : nullptr;
  };
  // The @2x GIF is tried first only on a screen scaled above 1. Then the plain GIF is tried, and
  // last any bundle image of that name.
  if (platform::Screen::mainScreen().scale() > 1) {
    if (auto image = decodeResource(name + "@2x")) return image;
  }
  if (auto image = decodeResource(name)) return image;
  return Image::imageNamed(name);
}

namespace {

// Draws the image into the canvas rectangle (pixels), sampling the nearest
// source pixel and blending over what the canvas holds.
void drawOver(std::vector<std::uint8_t>& canvas, int canvasWidth, int canvasHeight, const Image& image, double left,
              double top, double width, double height) {
  if (width <= 0 || height <= 0 || image.rgba().empty()) return;
  const auto& source = image.rgba();
  // Floor and ceil take in partly covered pixels, and the clamps keep the loops inside the canvas.
  int firstColumn = std::max(0, static_cast<int>(std::floor(left)));
  int lastColumn = std::min(canvasWidth, static_cast<int>(std::ceil(left + width)));
  int firstRow = std::max(0, static_cast<int>(std::floor(top)));
  int lastRow = std::min(canvasHeight, static_cast<int>(std::ceil(top + height)));
  for (int y = firstRow; y < lastRow; ++y) {
    // The pixel centre is mapped back into the source. For example, top 0, height 200 and a source
    // 100 high map row 10 to 10.5 / 200 × 100 = 5.25, so row 5.
    int sourceY = std::clamp(static_cast<int>((y + 0.5 - top) / height * image.pixelHeight()), 0, image.pixelHeight() - 1);
    for (int x = firstColumn; x < lastColumn; ++x) {
      int sourceX = std::clamp(static_cast<int>((x + 0.5 - left) / width * image.pixelWidth()), 0, image.pixelWidth() - 1);
      const std::uint8_t* in = &source[(static_cast<std::size_t>(sourceY) * image.pixelWidth() + sourceX) * 4];
      std::uint8_t* out = &canvas[(static_cast<std::size_t>(y) * canvasWidth + x) * 4];
      double alpha = in[3] / 255.0;
      for (int channel = 0; channel < 3; ++channel) {
        // Source-over blending: each colour is weighted by the source alpha and the canvas keeps
        // the rest.
        out[channel] = static_cast<std::uint8_t>(std::lround(in[channel] * alpha + out[channel] * (1 - alpha)));
      }
      out[3] = static_cast<std::uint8_t>(std::lround(in[3] + out[3] * (1 - alpha)));
    }
  }
}

}  // namespace

std::shared_ptr<Image> ri_animatedImageByScalingAndCroppingToSize(const std::shared_ptr<Image>& image,
                                                                  platform::Size size) {
  if (!image) return nullptr;
  platform::Size own = image->size();
  if ((size.width == own.width && size.height == own.height) || (size.width == 0 && size.height == 0)) return image;
  if (own.width <= 0 || own.height <= 0 || size.width <= 0 || size.height <= 0) return image;
  double widthFactor = size.width / own.width;
  double heightFactor = size.height / own.height;
  // The larger factor makes the image cover the whole target. For example, 100×50 into 50×50 gives
  // factors 0.5 and 1, so factor 1. The image stays 100×50 and x = (50 − 100) × 0.5 = −25,
  // cropping 25 from each side.
  double factor = std::max(widthFactor, heightFactor);
  double scaledWidth = own.width * factor;
  double scaledHeight = own.height * factor;
  double x = 0, y = 0;
  if (widthFactor > heightFactor) y = (size.height - scaledHeight) * 0.5;
  if (heightFactor > widthFactor) x = (size.width - scaledWidth) * 0.5;

  double screenScale = platform::Screen::mainScreen().scale();
  int canvasWidth = static_cast<int>(std::lround(size.width * screenScale));
  int canvasHeight = static_cast<int>(std::lround(size.height * screenScale));
  // The canvas is in pixels, so a target that rounds to nothing, or that exceeds the frame pixel
  // limit, gives no image.
  if (canvasWidth <= 0 || canvasHeight <= 0 ||
      static_cast<std::uint64_t>(canvasWidth) * static_cast<std::uint64_t>(canvasHeight) > kRemoteImageMaxFramePixels) {
    return nullptr;
  }
  // The canvas starts transparent and is not cleared between frames, so each frame is drawn over
  // the ones before it.
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(canvasWidth) * canvasHeight * 4, 0);
  std::vector<std::shared_ptr<Image>> frames = image->images();
  if (frames.empty()) frames.push_back(image);
  std::vector<std::shared_ptr<Image>> drawn;
  for (const auto& frame : frames) {
    drawOver(canvas, canvasWidth, canvasHeight, *frame, x * screenScale, y * screenScale, scaledWidth * screenScale,
             scaledHeight * screenScale);
    drawn.push_back(Image::imageWithPixels(canvasWidth, canvasHeight, canvas, screenScale));
  }
  // A still image gives back its single drawing, not an animation.
  if (image->images().empty()) return drawn.front();
  return Image::animatedImageWithImages(std::move(drawn), image->duration());
}

std::shared_ptr<Image> imageScaledForKey(const std::optional<std::string>& key, const std::shared_ptr<Image>& image) {
  if (!image) return nullptr;
  if (!image->images().empty()) {
    std::vector<std::shared_ptr<Image>> frames;
    // The frames are still images, so each recursive call takes the scaling path below.
    for (const auto& frame : image->images()) frames.push_back(imageScaledForKey(key, frame));
    return Image::animatedImageWithImages(std::move(frames), image->duration());
  }
  double scale = 1;
  if (key && key->size() >= 8 && key->substr(key->size() - 8, 5).find("@2x.") != std::string::npos) scale = 2;
  auto scaled = withScale(*image, scale);
  // If rebuilding with the new scale fails, the original image is returned unchanged.
  return scaled ? scaled : image;
}

std::shared_ptr<Image> decodedImageWithImage(const std::shared_ptr<Image>& image) { return image; }

}  // namespace talvenor
