/*
 * Gives the gzip compressor its public entry points as thin calls into WireDataCodec: a factory
 * for a chunk-by-chunk instance, a one-shot block compressor and a file-to-file compressor, all in
 * the compress direction.
 */
#include "net/WireDataCompressor.h"

namespace talvenor {

using platform::Data;
using platform::ErrorRef;

std::shared_ptr<WireDataCompressor> WireDataCompressor::compressor() {
  std::shared_ptr<WireDataCompressor> codec(new WireDataCompressor());
  // The setup result is discarded; runStream retries the setup on the first chunk and reports the
  // error there.
  codec->setupStream();
  return codec;
}

std::optional<Data> WireDataCompressor::compressBytes(const std::uint8_t* bytes, std::size_t length, ErrorRef* error,
                                                      bool shouldFinish) {
  return processBytes(bytes, length, error, shouldFinish);
}

std::optional<Data> WireDataCompressor::compressData(const Data& data, ErrorRef* error) {
  // Each call uses a fresh codec and passes finish, so the result is one complete gzip member; an
  // empty block reaches processBytes and returns nullopt with no error.
  auto codec = compressor();
  ErrorRef failure;
  std::optional<Data> result = codec->compressBytes(data.data(), data.size(), &failure, true);
  if (failure) {
    if (error) *error = std::move(failure);
    return std::nullopt;
  }
  return result;
}

bool WireDataCompressor::compressDataFromFile(const std::string& source, const std::string& destination,
                                              ErrorRef* error) {
  // No output limit applies when compressing files.
  return processFile(Direction::Compress, source, destination, error);
}

ErrorRef WireDataCompressor::deflateErrorWithCode(int code) {
  return errorWithCode(Direction::Compress, code);
}

}  // namespace talvenor
