// What the leading bytes of an encoded image say about it, read without
// decoding any pixels: the format, the pixel size and, for a GIF, how many
// frames it holds and the delay each one declares.
//
// Image bytes come from the network, so the image loader and the HTTP
// client's image serializer hand bytes to the platform's decoder only when
// this reader knows how large the decoded result will be and that size is
// within the limits below (decodeImageWithinLimits, fitsDecodingLimits).
// Formats whose size cannot be read here are not decoded at all. The reader works on partial data too, which is how a
// download learns an image's size before the body is complete.
//
// Thread safety: a plain value; read() has no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

// Largest encoded image the loader decodes, in bytes.
inline constexpr std::size_t kRemoteImageMaxEncodedBytes = 16u * 1024 * 1024;
// Largest single frame, in pixels (4096 x 4096).
inline constexpr std::uint64_t kRemoteImageMaxFramePixels = 4096ull * 4096;
// Largest sum of the pixels of every frame of an animated image.
inline constexpr std::uint64_t kRemoteImageMaxTotalPixels = 4 * kRemoteImageMaxFramePixels;

struct RemoteImageHeader {
  enum class Format { Unknown, PNG, JPEG, GIF, BMP };

  Format format = Format::Unknown;
  int pixelWidth = 0;   // 0 until the header naming it has been seen
  int pixelHeight = 0;
  // Frames whose start has been seen (GIF image descriptors); 1 for the
  // other formats once their size is known.
  int frameCount = 0;
  // GIF only: the delay of each frame in seconds, as its graphic control
  // extension declares it; nullopt for a frame without one.
  std::vector<std::optional<double>> frameDelays;

  // Reads as much as the bytes allow; never reads past their end.
  static RemoteImageHeader read(const platform::Data& data);

  bool hasSize() const { return pixelWidth > 0 && pixelHeight > 0; }
  // Whether bytes of this length with this header may go to the decoder:
  // the encoded length, the pixels of a frame and of all frames are within
  // the limits.
  bool fitsDecodingLimits(std::size_t encodedLength) const;
  // The same, and for a PNG also that its compressed pixel data does not
  // inflate beyond what its size calls for (a small file must not expand
  // into gigabytes inside the decoder). REQUIRES: data is what was read.
  bool fitsDecodingLimits(const platform::Data& data) const;

  // JPEG only: the Exif orientation value (1 to 8) when the file has one
  // before its frame header.
  std::optional<int> orientation;

  // PNG: what IHDR says of the pixel layout; JPEG: the frame's sample
  // precision in bitDepth.
  int bitDepth = 0;
  int colourType = 0;
  // JPEG only: the frame's colour components (1 grey, 3 colour, 4 CMYK).
  int jpegComponents = 0;

  // Bits per colour component as the file declares them; 8 for formats
  // that do not say.
  int bitsPerComponent() const { return bitDepth > 0 ? bitDepth : 8; }
  // Whether the pixels are stored as CMYK (a four-component JPEG).
  bool isCMYK() const { return format == Format::JPEG && jpegComponents == 4; }
};

}  // namespace talvenor
