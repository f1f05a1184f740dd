#include "ui/RemoteImageFormat.h"

#include <algorithm>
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

// The platform decoder, given only bytes of a known size within limits.
std::shared_ptr<Image> decodeWithinLimits(const Data& data, const RemoteImageHeader& header, double scale) {
  if (!header.fitsDecodingLimits(data)) return nullptr;
  return Image::imageWithData(data, scale);
}

std::shared_ptr<Image> withScale(const Image& image, double scale) {
  return Image::imageWithPixels(image.pixelWidth(), image.pixelHeight(), image.rgba(), scale);
}

}  // namespace

std::optional<std::string> contentTypeForImageData(const Data& data) {
  if (data.empty()) return std::nullopt;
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
  if (contentTypeForImageData(data) == "image/gif") return ri_animatedGIFWithData(data);
  return decodeWithinLimits(data, RemoteImageHeader::read(data), 1);
}

std::shared_ptr<Image> ri_animatedGIFWithData(const Data& data) {
  if (data.empty()) return nullptr;
  RemoteImageHeader header = RemoteImageHeader::read(data);
  if (header.frameCount < 2) return decodeWithinLimits(data, header, 1);
  auto decoded = decodeWithinLimits(data, header, platform::Screen::mainScreen().scale());
  if (!decoded) return nullptr;
  std::vector<std::shared_ptr<Image>> frames = decoded->images();
  if (frames.size() < 2) return decoded;
  double duration = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) duration += frameDurationAtIndex(i, header);
  if (duration == 0) duration = 0.1 * static_cast<double>(frames.size());
  return Image::animatedImageWithImages(std::move(frames), duration);
}

double frameDurationAtIndex(std::size_t index, const RemoteImageHeader& source) {
  constexpr double kDefaultDuration = 0.1;
  if (index >= source.frameDelays.size() || !source.frameDelays[index]) return kDefaultDuration;
  double delay = *source.frameDelays[index];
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
  if (platform::Screen::mainScreen().scale() > 1) {
    if (auto image = decodeResource(name + "@2x")) return image;
  }
  if (auto image = decodeResource(name)) return image;
  return Image::imageNamed(name);
}

std::shared_ptr<Image> imageScaledForKey(const std::optional<std::string>& key, const std::shared_ptr<Image>& image) {
  if (!image) return nullptr;
  if (!image->images().empty()) {
    std::vector<std::shared_ptr<Image>> frames;
    for (const auto& frame : image->images()) frames.push_back(imageScaledForKey(key, frame));
    return Image::animatedImageWithImages(std::move(frames), image->duration());
  }
  double scale = 1;
  if (key && key->size() >= 8 && key->substr(key->size() - 8, 5).find("@2x.") != std::string::npos) scale = 2;
  auto scaled = withScale(*image, scale);
  return scaled ? scaled : image;
}

std::shared_ptr<Image> decodedImageWithImage(const std::shared_ptr<Image>& image) { return image; }

}  // namespace talvenor
