/*
 * Writes a minimal 8-bit RGB PNG in memory: the pixel rows are laid out with a filter byte each,
 * compressed with zlib, and wrapped in the signature followed by IHDR, IDAT and IEND chunks.
 * colourFor derives the fill colour from the seed's CRC, so the same seed always gives the same
 * image.
 */
#include "standin/packaging/png_image.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace talvenor::standin {

namespace {

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// A chunk is its length, its type, its data and the CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  // PNG lengths and CRCs are big-endian; the CRC covers the 4 type bytes plus the data but not the
  // length.
  appendBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeStart, static_cast<uInt>(4 + data.size()));
  appendBigEndian32(out, static_cast<uint32_t>(crc));
}

std::array<uint8_t, 3> colourFor(std::string_view seed) {
  uLong hash = crc32(0L, Z_NULL, 0);
  hash = crc32(hash, reinterpret_cast<const Bytef*>(seed.data()), static_cast<uInt>(seed.size()));
  // Keep the colour light enough that the darker band shows.
  return {static_cast<uint8_t>(96 + (hash & 0x7F)), static_cast<uint8_t>(96 + ((hash >> 8) & 0x7F)),
          static_cast<uint8_t>(96 + ((hash >> 16) & 0x7F))};
}

}  // namespace

std::vector<uint8_t> makePngImage(int width, int height, std::string_view seed) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    throw std::invalid_argument("PNG size out of range");
  }
  const auto colour = colourFor(seed);
  // Each scanline starts with filter type 0 (none).
  std::vector<uint8_t> raw;
  // One filter byte plus 3 bytes per pixel per row: 48 x 48 gives 48 x 145 = 6960 bytes.
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    // Rows from height/3 up to 2*height/3 form the band; for height 48 that is rows 16 to 31.
    const bool band = y >= height / 3 && y < 2 * height / 3;
    for (int x = 0; x < width; ++x) {
      for (uint8_t channel : colour) raw.push_back(band ? static_cast<uint8_t>(channel / 2) : channel);
    }
  }
  // compressBound gives the worst-case size, so compress2 cannot run out of room; the buffer is
  // trimmed to the actual size after.
  uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> compressed(compressedSize);
  // compress2 produces a zlib stream, which is the form IDAT data must take.
  if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("PNG compression failed");
  }
  compressed.resize(compressedSize);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  appendBigEndian32(header, static_cast<uint32_t>(width));
  appendBigEndian32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace talvenor::standin
