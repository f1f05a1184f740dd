// WireDataCompressor: the request engine's gzip encoder for request bodies,
// in memory (chunk by chunk or in one block) or from one file into another.
// The zlib stream is kept between calls, so successive chunks form one gzip
// member; the chunk passed with `shouldFinish` ends it.
//
// Thread safety: an instance is used by one thread at a time; the static
// operations make codecs of their own and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/WireDataCodec.h"

namespace talvenor {

class WireDataCompressor final : public WireDataCodec {
 public:
  // A new compressor with its stream set up (setupStream errors are
  // dropped here; the first chunk reports them).
  static std::shared_ptr<WireDataCompressor> compressor();

  // Deflates one chunk. An empty chunk gives nullopt and no error. On a
  // zlib failure *error (when given) is set and the result is nullopt.
  std::optional<platform::Data> compressBytes(const std::uint8_t* bytes, std::size_t length, platform::ErrorRef* error,
                                              bool shouldFinish);

  // The whole block as one complete gzip member; nullopt for an empty
  // block (no error) or on failure (*error set).
  static std::optional<platform::Data> compressData(const platform::Data& data, platform::ErrorRef* error);

  // Writes a complete gzip file at `destination` (created or replaced)
  // from the file at `source`. False with *error set on failure.
  static bool compressDataFromFile(const std::string& source, const std::string& destination,
                                   platform::ErrorRef* error);

  // "Compression of data failed with code %i".
  static platform::ErrorRef deflateErrorWithCode(int code);

 private:
  WireDataCompressor() : WireDataCodec(Direction::Compress) {}
};

}  // namespace talvenor
