// Encoded images for the remote image tests, made at test time: PNG and
// JPEG bytes from pixels, hand-assembled GIFs with chosen frame delays, and
// bytes that only look like images.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/foundation/value.h"
#include "platform/ui/image.h"

namespace talvenor::testing {

// A width x height image of one opaque colour.
inline std::shared_ptr<platform::Image> solidImage(int width, int height, std::uint8_t red = 200) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = red;
    rgba[i + 1] = 40;
    rgba[i + 2] = 90;
    rgba[i + 3] = 255;
  }
  return platform::Image::imageWithPixels(width, height, std::move(rgba));
}

inline platform::Data pngBytes(int width, int height) { return *platform::ImagePNGRepresentation(*solidImage(width, height)); }
inline platform::Data jpegBytes(int width, int height) {
  return *platform::ImageJPEGRepresentation(*solidImage(width, height), 0.5);
}

// JPEG bytes whose Exif block gives the orientation value (1 to 8).
inline platform::Data jpegWithOrientation(int width, int height, std::uint8_t orientation) {
  platform::Data jpeg = jpegBytes(width, height);
  const platform::Data exif = {0xFF, 0xE1, 0x00, 0x1E, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                               0,    1,    0x01, 0x12, 0,   3,   0,   0,   0, 1, 0,   orientation, 0, 0};
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  return jpeg;
}

// A 1 x 1 GIF with one frame per delay (hundredths of a second; a negative
// delay leaves the frame without a graphic control extension).
inline platform::Data gifBytes(std::initializer_list<int> delays) {
  platform::Data out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  for (int delay : delays) {
    if (delay >= 0) {
      out.insert(out.end(), {0x21, 0xF9, 4, 0, static_cast<std::uint8_t>(delay & 0xFF),
                             static_cast<std::uint8_t>(delay >> 8), 0, 0});
    }
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0});
  }
  out.push_back(0x3B);
  return out;
}

// A PNG signature and header declaring a size, with no pixel data.
inline platform::Data pngHeaderDeclaring(std::uint32_t width, std::uint32_t height) {
  platform::Data out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return out;
}

inline platform::Data bytesOf(const std::string& text) { return platform::Data(text.begin(), text.end()); }
inline std::string textOf(const platform::Data& data) { return std::string(data.begin(), data.end()); }

}  // namespace talvenor::testing
