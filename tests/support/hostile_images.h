// Small encoded images built to pass image guards: GIFs whose frames hide
// from a reader that walks their blocks differently from the decoder, a
// PNG whose compressed pixel data inflates far beyond what its size calls
// for while still decoding, and a small PNG of a huge picture. Made by
// code at test time, kept small.
//
// Thread safety: plain functions.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::testing {

// One 1 x 1 frame at the screen's corner: the decoder still draws the
// whole screen for it.
inline void appendOnePixelGIFFrame(platform::Data& gif) {
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0});
}

// A graphic control extension of size 1 followed by a comment: read as
// the decoder reads it, the extension's one byte is skipped and the
// comment is an ordinary block; read as sub-blocks from the extension on,
// the comment's bytes end in a block terminator and a trailer.
inline platform::Data gifFrameHider() {
  platform::Data bytes = {0x21, 0xF9, 1, 0, 0x21, 0xFE, 40};
  platform::Data comment(40, 'x');
  comment[31] = 0;
  comment[32] = 0x3B;
  bytes.insert(bytes.end(), comment.begin(), comment.end());
  bytes.push_back(0);
  return bytes;
}

// A GIF of `frames` one-pixel frames on a width x height screen (two
// colours), with `between` placed after the first frame.
inline platform::Data gifOnScreen(int width, int height, int frames, const platform::Data& between = {}) {
  platform::Data gif = {'G',
                        'I',
                        'F',
                        '8',
                        '9',
                        'a',
                        static_cast<std::uint8_t>(width & 0xFF),
                        static_cast<std::uint8_t>(width >> 8),
                        static_cast<std::uint8_t>(height & 0xFF),
                        static_cast<std::uint8_t>(height >> 8),
                        0x80,
                        0,
                        0,
                        0xFF,
                        0xFF,
                        0xFF,
                        0,
                        0,
                        0};
  for (int i = 0; i < frames; ++i) {
    appendOnePixelGIFFrame(gif);
    if (i == 0) gif.insert(gif.end(), between.begin(), between.end());
  }
  gif.push_back(0x3B);
  return gif;
}

// A PNG chunk: length, type, data and CRC.
inline void appendPNGChunk(platform::Data& png, const char* type, const platform::Data& data) {
  auto put32 = [&png](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A grey PNG of `depth` bits a pixel whose pixel data is `packed`, a zlib
// stream.
inline platform::Data greyPNGOf(std::uint32_t width, std::uint32_t height, std::uint8_t depth, bool interlaced,
                                const platform::Data& packed) {
  platform::Data png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  platform::Data header;
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  header.insert(header.end(), {depth, 0, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  appendPNGChunk(png, "IHDR", header);
  appendPNGChunk(png, "IDAT", packed);
  appendPNGChunk(png, "IEND", {});
  return png;
}

// A width x height grey PNG (8 bits, filter 0, all pixels 0) whose pixel
// data is followed inside its zlib stream by `extraBytes` more zeros. An
// interlaced image decodes in spite of the excess, so it is a real image
// that inflates to as much as the excess says.
inline platform::Data greyPNG(std::uint32_t width, std::uint32_t height, bool interlaced,
                              std::size_t extraBytes = 0) {
  std::size_t raw = 0;
  if (!interlaced) {
    raw = static_cast<std::size_t>(height) * (1 + width);
  } else {
    // The seven passes' rows, each with its filter byte.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : passes) {
      const std::size_t columns = (width - pass[0] + pass[2] - 1) / pass[2];
      const std::size_t rows = (height - pass[1] + pass[3] - 1) / pass[3];
      if (columns && rows) raw += rows * (1 + columns);
    }
  }
  const std::string pixels(raw + extraBytes, '\0');
  uLongf packedLength = compressBound(static_cast<uLong>(pixels.size()));
  platform::Data packed(packedLength);
  compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(pixels.data()),
            static_cast<uLong>(pixels.size()), Z_BEST_COMPRESSION);
  packed.resize(packedLength);
  return greyPNGOf(width, height, 8, interlaced, packed);
}

// A width x height PNG of one colour (grey, one bit a pixel, all 0),
// compressed a row at a time so that making it holds no more than a row:
// 20000 x 20000 pixels make a file of about 48 KB that decodes into 1.6 GB.
inline platform::Data uniformPNG(std::uint32_t width, std::uint32_t height) {
  const std::vector<Bytef> row(1 + (static_cast<std::size_t>(width) + 7) / 8, 0);  // filter byte, then pixels
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  platform::Data packed;
  Bytef out[16384];
  auto deflateAll = [&](int flush) {
    do {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      packed.insert(packed.end(), out, out + (sizeof out - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  for (std::uint32_t y = 0; y < height; ++y) {
    stream.next_in = const_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    deflateAll(Z_NO_FLUSH);
  }
  deflateAll(Z_FINISH);
  deflateEnd(&stream);
  return greyPNGOf(width, height, 1, false, packed);
}

}  // namespace talvenor::testing
