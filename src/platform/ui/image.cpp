/*
 * Decodes bytes into RGBA images through stb, checking pixel counts against the caller's limits
 * before decoding and, for GIFs, after every frame. imageNamed resolves bundle files (preferring
 * "@2x" on scale-2 screens) and caches hits by name and bundle path. Files take their scale from
 * their name. The cap and inset variants copy the pixels and record stretch data. PNG and JPEG
 * encoding write through a callback that appends to Data. The stb implementation macros place
 * stb's code in this translation unit.
 */
#include "platform/ui/image.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_STDIO_WARNINGS
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "platform/foundation/bundle.h"
#include "platform/foundation/string_path.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/device.h"

namespace talvenor::platform {

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, double scale)
    : width_(width), height_(height), rgba_(std::move(rgba)), scale_(scale > 0 ? scale : 1) {}

std::shared_ptr<Image> Image::imageWithPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale) {
  // Example: a 2 x 3 image needs exactly 24 bytes; any other count gives nullptr.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
  return std::make_shared<Image>(width, height, std::move(rgba), scale);
}

std::shared_ptr<Image> Image::imageWithImage(const Image& image, double scale, ImageOrientation orientation) {
  // Keeps pixels and name only: frames, caps and drawn operations are not carried over.
  auto copy = std::make_shared<Image>(image.width_, image.height_, image.rgba_, scale);
  copy->name_ = image.name_;
  copy->orientation_ = orientation;
  return copy;
}

Size Image::size() const {
  switch (orientation_) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      // Example: 200 x 100 pixels at scale 2, oriented Left, is 50 x 100 points.
      return Size{height_ / scale_, width_ / scale_};
    default:
      return Size{width_ / scale_, height_ / scale_};
  }
}

namespace {

bool withinLimits(std::uint64_t framePixels, std::uint64_t totalPixels, const ImageDecodingLimits& limits) {
  // The default limits are UINT64_MAX, so they pass any count.
  return framePixels <= limits.maxFramePixels && totalPixels <= limits.maxTotalPixels;
}

// A GIF's frames, decoded one at a time by stb's frame decoder so that
// every frame is counted as it is made: decoding stops with nothing once
// the frames' pixels pass the limits. A frame that fails to decode ends the
// animation with the frames before it, as stb's own loop does.
std::shared_ptr<Image> decodeGIF(const stbi_uc* bytes, int length, double scale, const ImageDecodingLimits& limits) {
  stbi__context context;
  stbi__start_mem(&context, bytes, length);
  stbi__gif gif;
  // The frame loader expects zeroed state before its first call.
  std::memset(&gif, 0, sizeof gif);
  std::vector<std::shared_ptr<Image>> frames;
  double duration = 0;
  std::uint64_t totalPixels = 0;
  bool refused = false;
  for (;;) {
    // The frame two back, which a frame disposed "to previous" restores.
    stbi_uc* twoBack = frames.size() >= 2 ? const_cast<stbi_uc*>(frames[frames.size() - 2]->rgba().data()) : nullptr;
    int channels = 0;
    stbi_uc* pixels = stbi__gif_load_next(&context, &gif, &channels, 4, twoBack);
    if (!pixels || pixels == reinterpret_cast<stbi_uc*>(&context)) break;  // an error, or the trailer
    // Multiplied in 64 bits so large dimensions cannot overflow int.
    const auto framePixels = static_cast<std::uint64_t>(gif.w) * static_cast<std::uint64_t>(gif.h);
    totalPixels += framePixels;
    if (!withinLimits(framePixels, totalPixels, limits)) {
      // One frame over a limit refuses the whole image, discarding frames already made.
      refused = true;
      break;
    }
    // Copied out because the decoder writes the next frame into the same buffer.
    std::vector<std::uint8_t> frame(pixels, pixels + framePixels * 4);
    frames.push_back(std::make_shared<Image>(gif.w, gif.h, std::move(frame), scale));
    // The delay is in thousandths of a second; the sum becomes the animation's total duration.
    duration += gif.delay / 1000.0;
  }
  // Freed on every exit from the loop, whether it ended at the trailer, an error or a refusal.
  STBI_FREE(gif.out);
  STBI_FREE(gif.history);
  STBI_FREE(gif.background);
  if (refused || frames.empty()) return nullptr;
  // A GIF with one frame is a plain image, not an animated one.
  if (frames.size() == 1) return frames.front();
  return Image::animatedImageWithImages(std::move(frames), duration);
}

}  // namespace

std::shared_ptr<Image> Image::imageWithData(const Data& data, double scale, const ImageDecodingLimits& limits,
                                            std::string name) {
  // stb takes an int length, so data longer than INT32_MAX is refused, as is empty data.
  if (data.empty() || data.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const auto* bytes = data.data();
  int length = static_cast<int>(data.size());
  int width = 0, height = 0, channels = 0;
  // The size as the decoder itself reads it, before it allocates anything.
  if (stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (!withinLimits(pixels, pixels, limits)) return nullptr;
  }
  // Only the "GIF8" signature selects the frame-by-frame path; the name is set only when decoding
  // succeeds.
  if (data.size() >= 4 && std::equal(bytes, bytes + 4, "GIF8")) {
    auto image = decodeGIF(bytes, length, scale, limits);
    if (image) image->name_ = std::move(name);
    return image;
  }
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  const auto count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  std::vector<std::uint8_t> rgba(pixels, pixels + count * 4);
  stbi_image_free(pixels);
  // Checked after the copy; the decoder's buffer is already freed, so returning nullptr here leaks
  // nothing.
  if (!withinLimits(count, count, limits)) return nullptr;
  auto image = std::make_shared<Image>(width, height, std::move(rgba), scale);
  image->name_ = std::move(name);
  return image;
}

std::shared_ptr<Image> Image::animatedImageWithImages(std::vector<std::shared_ptr<Image>> images, double duration) {
  // Null frames are dropped; the first remaining frame supplies the animated image's own pixels
  // and scale, and no name is set.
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
  // Default limits, so decoding is unlimited; dumps show the last path component.
  return imageWithData(data, scaleOfFile(path), {}, lastPathComponent(path));
}

double Image::scaleOfFile(const std::string& path) {
  const std::string base = stringByDeletingPathExtension(lastPathComponent(path));
  return base.ends_with("@3x") ? 3 : base.ends_with("@2x") ? 2 : 1;
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
  // Kept per bundle folder and name, as the platform keeps named images.
  // Looked up without making a key: lists of rows ask for the same few
  // pictures many times.
  using Key = std::pair<std::string_view, std::string_view>;
  struct Order {
    using is_transparent = void;
    // Pairs compare name first, then bundle path; the transparent comparator lets find take
    // string_view pairs without building strings.
    bool operator()(Key a, Key b) const { return a < b; }
  };
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<Image>, Order> cache;
  // An empty name gives nullptr and is never cached.
  if (name.empty()) return nullptr;
  auto bundle = Bundle::mainBundle();
  // The name first: names tell keys apart sooner than the long, shared
  // bundle path.
  auto cached = cache.find(Key{name, bundle->bundlePath()});
  if (cached != cache.end()) return cached->second;
  const std::pair<std::string, std::string> key{name, bundle->bundlePath()};
  std::string extension = pathExtension(name);
  std::string base = extension.empty() ? name : stringByDeletingPathExtension(name);
  // Example: "logo" looks for "logo.png"; "logo.jpg" looks for base "logo" with extension "jpg".
  if (extension.empty()) extension = "png";
  std::vector<std::string> names;
  // A name already ending in "@2x" is not given a second suffix.
  if (Screen::mainScreen().scale() >= 2 && !base.ends_with("@2x")) names.push_back(base + "@2x");
  names.push_back(base);
  for (const std::string& candidate : names) {
    // Search order for "logo" on a scale-2 screen: logo@2x in the root, then in "images", then
    // logo in the root, then in "images".
    for (const char* folder : {"", "images"}) {
      if (auto path = bundle->pathForResource(candidate, extension, folder)) {
        if (auto image = imageWithContentsOfFile(*path)) {
          // Only successes are cached, so a missing name is searched for again on every call.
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
  copy->orientation_ = orientation_;
  copy->leftCap_ = leftCapWidth;
  copy->topCap_ = topCapHeight;
  double w = size().width, h = size().height;
  // Example: 20 x 10 points with left 5 and top 3 give insets top 3, left 5, bottom 6, right 14; a
  // zero cap leaves its far-side inset 0.
  copy->capInsets_ = EdgeInsets{static_cast<double>(topCapHeight), static_cast<double>(leftCapWidth),
                                topCapHeight ? h - topCapHeight - 1 : 0, leftCapWidth ? w - leftCapWidth - 1 : 0};
  // Stays not resizable when both caps are zero or below.
  copy->resizable_ = leftCapWidth > 0 || topCapHeight > 0;
  return copy;
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(const EdgeInsets& insets) const {
  auto copy = std::make_shared<Image>(width_, height_, rgba_, scale_);
  copy->name_ = name_;
  copy->orientation_ = orientation_;
  copy->capInsets_ = insets;
  // The caps keep only the integral part of the insets.
  copy->leftCap_ = static_cast<int>(insets.left);
  copy->topCap_ = static_cast<int>(insets.top);
  copy->resizable_ = true;
  return copy;
}

void Image::drawInRect(const Rect& rect) const {
  // Draws nothing without a current context; the context gets only the rectangle and name, not the
  // pixels.
  if (DrawingContext* context = DrawingContext::current()) context->drawImage(rect, name_);
}

void Image::drawAtPoint(Point point) const { drawInRect(Rect(point, size())); }

std::string Image::description() const {
  // The scale is shown truncated, so 1.5 appears as "1x".
  return "<Image " + (name_.empty() ? std::string("(data)") : name_) + " " + std::to_string(width_) + "x" +
         std::to_string(height_) + "@" + std::to_string(static_cast<int>(scale_)) + "x>";
}

namespace {
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<Data*>(context);
  auto* bytes = static_cast<std::uint8_t*>(data);
  // stb calls this for each chunk of encoded output; chunks append in order.
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

Color colorWithPatternImage(std::shared_ptr<const Image> image) {
  Color color = Color::clearColor();
  // Alpha is 1 with an image and 0 without, so a null image gives plain clear.
  color.alpha = image ? 1 : 0;
  color.patternImage = std::move(image);
  return color;
}

std::shared_ptr<const Image> patternImageOf(const Color& color) {
  // A pattern that is not an Image also gives nullptr.
  return std::dynamic_pointer_cast<const Image>(color.patternImage);
}

std::optional<Data> ImagePNGRepresentation(const Image& image) {
  if (image.rgba().empty()) return std::nullopt;
  Data out;
  // Rows are packed: the stride is the pixel width times 4 bytes.
  if (!stbi_write_png_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), 4, image.rgba().data(),
                              image.pixelWidth() * 4)) {
    return std::nullopt;
  }
  return out;
}

std::optional<Data> ImageJPEGRepresentation(const Image& image, double quality) {
  if (image.rgba().empty()) return std::nullopt;
  // Example: 0.5 becomes 50; 0 is raised to 1; 1.2 is cut to 100.
  int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  Data out;
  if (!stbi_write_jpg_to_func(appendBytes, &out, image.pixelWidth(), image.pixelHeight(), 4, image.rgba().data(),
                              q)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace talvenor::platform
