// Small real PNG images for the stand-in's pictures and bank media: a
// filled rectangle with a darker band, in a colour derived from a seed
// text, so every picture is distinct, valid and reproducible.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvenor::standin {

// The bytes of an 8-bit RGB PNG of `width` x `height` pixels.
// REQUIRES: 0 < width, height <= 4096.
std::vector<uint8_t> makePngImage(int width, int height, std::string_view seed);

}  // namespace talvenor::standin
