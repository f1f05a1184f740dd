#include "codec/image/RemoteImageHeader.h"

#include <algorithm>
#include <cstring>

#include "platform/net/content_decoder.h"

namespace talvenor {
namespace {

using platform::Data;

// A cursor over the bytes that never reads past their end: a read beyond
// it fails and leaves the cursor exhausted.
class ByteReader final {
 public:
  explicit ByteReader(const Data& data, std::size_t start = 0) : data_(data), position_(start) {}

  bool has(std::size_t count) const { return position_ <= data_.size() && data_.size() - position_ >= count; }
  bool atEnd() const { return !has(1); }
  std::size_t position() const { return position_; }

  std::optional<std::uint8_t> byte() {
    if (!has(1)) return exhaust();
    return data_[position_++];
  }
  std::optional<std::uint32_t> bigEndian(std::size_t width) {
    if (!has(width)) return exhaust();
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | data_[position_++];
    return value;
  }
  std::optional<std::uint32_t> littleEndian(std::size_t width) {
    if (!has(width)) return exhaust();
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(data_[position_++]) << (8 * i);
    return value;
  }
  // The byte `offset` ahead of the cursor. REQUIRES: has(offset + 1).
  unsigned peek(std::size_t offset) const { return data_[position_ + offset]; }
  bool skip(std::size_t count) {
    if (!has(count)) {
      exhaust();
      return false;
    }
    position_ += count;
    return true;
  }
  bool startsWith(const char* text) const {
    std::size_t length = std::strlen(text);
    return has(length) && std::memcmp(data_.data() + position_, text, length) == 0;
  }

 private:
  std::nullopt_t exhaust() {
    position_ = data_.size();
    return std::nullopt;
  }
  const Data& data_;
  std::size_t position_;
};

bool setSize(RemoteImageHeader& header, std::uint32_t width, std::uint32_t height) {
  constexpr std::uint32_t kLargest = 0x7fffffff;
  if (width == 0 || height == 0 || width > kLargest || height > kLargest) return false;
  header.pixelWidth = static_cast<int>(width);
  header.pixelHeight = static_cast<int>(height);
  return true;
}

// PNG: the signature, optional "CgBI" chunks, then IHDR with the size.
void readPNG(const Data& data, RemoteImageHeader& header) {
  ByteReader in(data, 8);
  while (!in.atEnd()) {
    auto length = in.bigEndian(4);
    if (!length || !in.has(4)) return;
    bool isIHDR = in.startsWith("IHDR");
    bool isCgBI = in.startsWith("CgBI");
    in.skip(4);
    if (isIHDR) {
      auto width = in.bigEndian(4);
      auto height = in.bigEndian(4);
      auto depth = in.byte();
      auto colour = in.byte();
      if (!width || !height || !depth || !colour || !setSize(header, *width, *height)) return;
      header.frameCount = 1;
      header.bitDepth = *depth;
      header.colourType = *colour;
      return;
    }
    if (!isCgBI || !in.skip(static_cast<std::size_t>(*length) + 4)) return;
  }
}

// The orientation entry (tag 0x0112) of an Exif block's first image
// directory, given the bytes after "Exif\0\0".
std::optional<int> exifOrientation(const Data& data, std::size_t start, std::size_t length) {
  if (length < 8 || start + length > data.size()) return std::nullopt;
  Data tiff(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + length));
  ByteReader in(tiff);
  bool little = in.startsWith("II");
  if (!little && !in.startsWith("MM")) return std::nullopt;
  auto number = [&](ByteReader& reader, std::size_t width) {
    return little ? reader.littleEndian(width) : reader.bigEndian(width);
  };
  in.skip(4);  // byte order and the 42 marker
  auto directory = number(in, 4);
  if (!directory) return std::nullopt;
  ByteReader entries(tiff, *directory);
  auto count = number(entries, 2);
  for (std::uint32_t i = 0; count && i < *count; ++i) {
    auto tag = number(entries, 2);
    auto type = number(entries, 2);
    auto values = number(entries, 4);
    auto value = number(entries, 2);
    if (!tag || !type || !values || !value || !entries.skip(2)) return std::nullopt;
    if (*tag == 0x0112 && *type == 3) return static_cast<int>(*value);
  }
  return std::nullopt;
}

// JPEG: markers up to the first baseline, extended or progressive frame
// header, which holds the size. Segments the decoder would refuse end the
// walk without a size.
void readJPEG(const Data& data, RemoteImageHeader& header) {
  constexpr int kNoMarker = -1;
  ByteReader in(data);
  auto marker = [&in]() -> int {
    auto first = in.byte();
    if (!first || *first != 0xFF) return kNoMarker;
    std::optional<std::uint8_t> next;
    do {
      next = in.byte();
    } while (next && *next == 0xFF);
    return next ? *next : kNoMarker;
  };
  if (marker() != 0xD8) return;
  int current = marker();
  while (true) {
    if (current == 0xC0 || current == 0xC1 || current == 0xC2) {
      if (!in.skip(2)) return;  // length
      auto precision = in.byte();
      auto height = in.bigEndian(2);
      auto width = in.bigEndian(2);
      auto components = in.byte();
      if (width && height && setSize(header, *width, *height)) header.frameCount = 1;
      if (precision) header.bitDepth = *precision;
      if (components) header.jpegComponents = *components;
      return;
    }
    bool skippable = current == 0xC4 || current == 0xDB || current == 0xDD || current == 0xFE ||
                     (current >= 0xE0 && current <= 0xEF);
    if (!skippable) return;
    auto length = in.bigEndian(2);
    if (!length || *length < 2) return;
    if (current == 0xE1 && !header.orientation && *length >= 8 && in.startsWith("Exif")) {
      header.orientation = exifOrientation(data, in.position() + 6, *length - 8);
    }
    if (!in.skip(*length - 2)) return;
    current = marker();
    while (current == kNoMarker) {
      if (in.atEnd()) return;
      current = marker();
    }
  }
}

// GIF: the logical screen gives the size every frame is drawn on; then the
// blocks are walked to count image descriptors and collect their delays,
// step for step as the decoder walks them, so that no frame can hide from
// the count: a graphic control extension of the usual size 4 is read and
// followed by its sub-blocks, one of any other size has that many bytes
// skipped and no sub-blocks, and the next byte is read as a block
// introducer.
void readGIF(const Data& data, RemoteImageHeader& header) {
  ByteReader in(data, 6);
  auto width = in.littleEndian(2);
  auto height = in.littleEndian(2);
  auto packed = in.byte();
  if (!width || !height || !packed || !setSize(header, *width, *height)) return;
  auto colourTableBytes = [](std::uint8_t flags) -> std::size_t {
    return (flags & 0x80) ? 3u * (2u << (flags & 7)) : 0;
  };
  if (!in.skip(2 + colourTableBytes(*packed))) return;  // background index, aspect ratio, global table
  auto skipSubBlocks = [&in]() {
    while (auto size = in.byte()) {
      if (*size == 0 || !in.skip(*size)) return;
    }
  };
  constexpr std::uint8_t kGraphicControlSize = 4;
  std::optional<double> pendingDelay;
  while (auto introducer = in.byte()) {
    if (*introducer == 0x21) {
      auto label = in.byte();
      if (!label) return;
      if (*label == 0xF9) {
        auto size = in.byte();
        if (!size) return;
        if (*size != kGraphicControlSize) {
          if (!in.skip(*size)) return;
          continue;
        }
        // Flags, the delay in hundredths of a second, the transparent index.
        if (!in.has(kGraphicControlSize)) return;
        pendingDelay = (in.peek(1) | (in.peek(2) << 8)) / 100.0;
        in.skip(kGraphicControlSize);
      }
      skipSubBlocks();
    } else if (*introducer == 0x2C) {
      ++header.frameCount;
      header.frameDelays.push_back(pendingDelay);
      pendingDelay.reset();
      if (!in.skip(8)) return;  // position and size within the screen
      auto flags = in.byte();
      if (!flags || !in.skip(colourTableBytes(*flags) + 1)) return;  // local table, LZW code size
      skipSubBlocks();
    } else {
      return;  // the trailer, or bytes the decoder would stop at too
    }
  }
}

// Windows bitmap: the size sits in the information header, whose own size
// tells its layout.
void readBMP(const Data& data, RemoteImageHeader& header) {
  ByteReader in(data, 14);
  auto infoSize = in.littleEndian(4);
  if (!infoSize) return;
  if (*infoSize == 12) {
    auto width = in.littleEndian(2);
    auto height = in.littleEndian(2);
    if (width && height && setSize(header, *width, *height)) header.frameCount = 1;
    return;
  }
  if (*infoSize != 40 && *infoSize != 56 && *infoSize != 108 && *infoSize != 124) return;
  auto width = in.littleEndian(4);
  auto height = in.littleEndian(4);
  if (!width || !height) return;
  auto signedHeight = static_cast<std::int32_t>(*height);
  std::uint32_t rows = signedHeight < 0 ? 0u - static_cast<std::uint32_t>(signedHeight) : *height;
  if (static_cast<std::int32_t>(*width) > 0 && setSize(header, *width, rows)) header.frameCount = 1;
}

// The most bytes a PNG's pixel data may inflate to: its rows with their
// filter bytes, doubled to leave room for interlacing.
std::uint64_t pngInflatedLimit(const RemoteImageHeader& header) {
  std::uint64_t channels;
  switch (header.colourType) {
    case 0: case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 2: channels = 3; break;
    default: channels = 4; break;
  }
  std::uint64_t depth = header.bitDepth > 0 && header.bitDepth <= 16 ? static_cast<std::uint64_t>(header.bitDepth) : 16;
  std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.pixelWidth) * channels * depth + 7) / 8;
  return 2 * static_cast<std::uint64_t>(header.pixelHeight) * (1 + rowBytes) + 65536;
}

// Inflates the IDAT chunks a little at a time, counting what comes out and
// keeping none of it, and stops as soon as the count passes the limit.
bool pngInflatesWithin(const Data& data, std::uint64_t limit) {
  constexpr std::size_t kSlice = 1024;  // input per step: at most about 1 MB out
  auto inflater = platform::ContentDecoder::create("deflate");
  if (!inflater) return false;
  std::uint64_t inflated = 0;
  Data out;
  ByteReader in(data, 8);
  while (!in.atEnd()) {
    auto length = in.bigEndian(4);
    if (!length || !in.has(4)) break;
    bool isIDAT = in.startsWith("IDAT");
    std::size_t start = in.position() + 4;
    if (!in.skip(4)) break;
    std::size_t available = std::min<std::size_t>(*length, data.size() - start);
    if (isIDAT) {
      for (std::size_t offset = 0; offset < available; offset += kSlice) {
        out.clear();
        if (!inflater->decode(data.data() + start + offset, std::min(kSlice, available - offset), out)) return false;
        inflated += out.size();
        if (inflated > limit) return false;
      }
    }
    if (!in.skip(static_cast<std::size_t>(*length) + 4)) break;
  }
  return true;
}

}  // namespace

RemoteImageHeader RemoteImageHeader::read(const Data& data) {
  RemoteImageHeader header;
  static const std::uint8_t kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  ByteReader in(data);
  if (data.size() >= 8 && std::memcmp(data.data(), kPNGSignature, 8) == 0) {
    header.format = Format::PNG;
    readPNG(data, header);
  } else if (!data.empty() && data[0] == 0xFF) {
    header.format = Format::JPEG;
    readJPEG(data, header);
  } else if (in.startsWith("GIF87a") || in.startsWith("GIF89a")) {
    header.format = Format::GIF;
    readGIF(data, header);
  } else if (in.startsWith("BM")) {
    header.format = Format::BMP;
    readBMP(data, header);
  }
  return header;
}

bool RemoteImageHeader::fitsDecodingLimits(std::size_t encodedLength) const {
  if (encodedLength > kRemoteImageMaxEncodedBytes || !hasSize()) return false;
  std::uint64_t framePixels = static_cast<std::uint64_t>(pixelWidth) * static_cast<std::uint64_t>(pixelHeight);
  if (framePixels > kRemoteImageMaxFramePixels) return false;
  std::uint64_t frames = frameCount > 1 ? static_cast<std::uint64_t>(frameCount) : 1;
  return frames * framePixels <= kRemoteImageMaxTotalPixels;
}

}  // namespace talvenor

namespace talvenor {

bool RemoteImageHeader::fitsDecodingLimits(const Data& data) const {
  if (!fitsDecodingLimits(data.size())) return false;
  return format != Format::PNG || pngInflatesWithin(data, pngInflatedLimit(*this));
}

}  // namespace talvenor
