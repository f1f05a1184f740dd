/*
 * Gives the inflater its public entry points as thin calls into WireDataCodec: a factory for a
 * chunk-by-chunk instance, a one-shot block inflater with an optional size cap and a file-to-file
 * inflater with the same cap, all in the decompress direction.
 */
#include "net/WireDataDecompressor.h"

namespace talvenor {

using platform::Data;
using platform::ErrorRef;

std::shared_ptr<WireDataDecompressor> WireDataDecompressor::decompressor() {
  std::shared_ptr<WireDataDecompressor> codec(new WireDataDecompressor());
  // As with the compressor, a setup failure is dropped here and reported by the first chunk.
  codec->setupStream();
  return codec;
}

std::optional<Data> WireDataDecompressor::uncompressBytes(const std::uint8_t* bytes, std::size_t length,
                                                          ErrorRef* error) {
  // Finish is never requested; inflate reports the end of the stream itself.
  return processBytes(bytes, length, error, false);
}

std::optional<Data> WireDataDecompressor::uncompressData(const Data& data, ErrorRef* error,
                                                         std::uint64_t maximumLength) {
  auto codec = decompressor();
  // Set before any bytes are fed, so the cap covers the whole block; 0 leaves it unlimited.
  codec->setOutputLimit(maximumLength);
  ErrorRef failure;
  std::optional<Data> result = codec->uncompressBytes(data.data(), data.size(), &failure);
  // Hitting the cap lands here as well, and isOutputLimitError tells that failure apart from
  // corrupt data.
  if (failure) {
    if (error) *error = std::move(failure);
    return std::nullopt;
  }
  return result;
}

bool WireDataDecompressor::uncompressDataFromFile(const std::string& source, const std::string& destination,
                                                  ErrorRef* error, std::uint64_t maximumLength) {
  // The cap is passed to processFile, which applies it to the file's whole inflated size.
  return processFile(Direction::Decompress, source, destination, error, maximumLength);
}

ErrorRef WireDataDecompressor::inflateErrorWithCode(int code) {
  return errorWithCode(Direction::Decompress, code);
}

}  // namespace talvenor
