#include "platform/ui/image.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_STDIO_WARNINGS
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/foundation/bundle.h"
#include "platform/foundation/string_path.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/device.h"

namespace talvenor::platform {

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, double scale)
    : width_(width), height_(height), rgba_(std::move(rgba)), scale_(scale > 0 ? scale : 1) {}

std::shared_ptr<Image> Image::imageWithPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
  return std::make_shared<Image>(width, height, std::move(rgba), scale);
}

std::shared_ptr<Image> Image::imageWithData(const Data& data, double scale) {
  if (data.empty() || data.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const auto* bytes = data.data();
  int length = static_cast<int>(data.size());
  int width = 0, height = 0, channels = 0;
  if (data.size() >= 4 && std::equal(bytes, bytes + 4, "GIF8")) {
    int* delays = nullptr;
    int frames = 0;
    stbi_uc* pixels = stbi_load_gif_from_memory(bytes, length, &delays, &width, &height, &frames, &channels, 4);
    if (!pixels) return nullptr;
    std::size_t frameBytes = static_cast<std::size_t>(width) * height * 4;
    std::vector<std::shared_ptr<Image>> images;
    double duration = 0;
    for (int i = 0; i < frames; ++i) {
      std::vector<std::uint8_t> frame(pixels + frameBytes * i, pixels + frameBytes * (i + 1));
      images.push_back(std::make_shared<Image>(width, height, std::move(frame), scale));
      duration += delays ? delays[i] / 1000.0 : 0;
    }
    stbi_image_free(pixels);
    stbi_image_free(delays);
    if (images.empty()) return nullptr;
    if (images.size() == 1) return images.front();
    auto animated = animatedImageWithImages(std::move(images), duration);
    return animated;
  }
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return std::make_shared<Image>(width, height, std::move(rgba), scale);
}

std::shared_ptr<Image> Image::animatedImageWithImages(std::vector<std::shared_ptr<Image>> images, double duration) {
  images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
  if (images.empty()) return nullptr;
  const Image& first = *images.front();
  auto image = std::make_shared<Image>(first.width_, first.height_, first.rgba_, first.scale_);
  image->frames_ = std::move(images);
  image->duration_ = duration;
  return image;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string base = stringByDeletingPathExtension(lastPathComponent(path));
  double scale = base.ends_with("@3x") ? 3 : base.ends_with("@2x") ? 2 : 1;
  auto image = imageWithData(data, scale);
  if (image) image->name_ = lastPathComponent(path);
  return image;
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
  // Kept per bundle folder and name, as the platform keeps named images.
  static std::map<std::string, std::shared_ptr<Image>> cache;
  if (name.empty()) return nullptr;
  auto bundle = Bundle::mainBundle();
  std::string key = bundle->bundlePath() + "\n" + name;
  auto cached = cache.find(key);
  if (cached != cache.end()) return cached->second;
  std::string extension = pathExtension(name);
  std::string base = extension.empty() ? name : stringByDeletingPathExtension(name);
  if (extension.empty()) extension = "png";
  std::vector<std::string> names;
  if (Screen::mainScreen().scale() >= 2 && !base.ends_with("@2x")) names.push_back(base + "@2x");
  names.push_back(base);
  for (const std::string& candidate : names) {
    for (const char* folder : {"", "images"}) {
      if (auto path = bundle->pathForResource(candidate, extension, folder)) {
        if (auto image = imageWithContentsOfFile(*path)) {
          cache[key] = image;
          return image;
        }
      }
    }
  }
  return nullptr;
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
  auto copy = std::make_shared<Image>(width_, height_, rgba_, scale_);
  copy->name_ = name_;
  copy->leftCap_ = leftCapWidth;
  copy->topCap_ = topCapHeight;
  double w = size().width, h = size().height;
  copy->capInsets_ = EdgeInsets{static_cast<double>(topCapHeight), static_cast<double>(leftCapWidth),
                                topCapHeight ? h - topCapHeight - 1 : 0, leftCapWidth ? w - leftCapWidth - 1 : 0};
  copy->resizable_ = leftCapWidth > 0 || topCapHeight > 0;
  return copy;
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(const EdgeInsets& insets) const {
  auto copy = std::make_shared<Image>(width_, height_, rgba_, scale_);
  copy->name_ = name_;
  copy->capInsets_ = insets;
  copy->leftCap_ = static_cast<int>(insets.left);
  copy->topCap_ = static_cast<int>(insets.top);
  copy->resizable_ = true;
  return copy;
}

void Image::drawInRect(const Rect& rect) const {
  if (DrawingContext* context = DrawingContext::current()) context->drawImage(rect, name_);
}

void Image::drawAtPoint(Point point) const { drawInRect(Rect(point, size())); }

std::string Image::description() const {
  return "<Image " + (name_.empty() ? std::string("(data)") : name_) + " " + std::to_string(width_) + "x" +
         std::to_string(height_) + "@" + std::to_string(static_cast<int>(scale_)) + "x>";
}

namespace {
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<Data*>(context);
  auto* bytes = static_cast<std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::optional<Data> ImagePNGRepresentation(const Image& image) {
  if (image.rgba().empty()) return std::nullopt;
  Data out;
  if (!stbi_write_png_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), 4, image.rgba().data(),
                              image.pixelWidth() * 4)) {
    return std::nullopt;
  }
  return out;
}

std::optional<Data> ImageJPEGRepresentation(const Image& image, double quality) {
  if (image.rgba().empty()) return std::nullopt;
  int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  Data out;
  if (!stbi_write_jpg_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), 4, image.rgba().data(),
                              q)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace talvenor::platform
