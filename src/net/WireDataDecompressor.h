// WireDataDecompressor: the request engine's inflater for gzip (or zlib)
// encoded responses: chunk by chunk while data arrives, in one block from
// memory, or from a downloaded file into another file. The stream is kept
// between chunks, so bytes that inflate holds back at the end of one chunk
// come out at the start of the next.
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

class WireDataDecompressor final : public WireDataCodec {
 public:
  // A new decompressor with its stream set up.
  static std::shared_ptr<WireDataDecompressor> decompressor();

  // Inflates one chunk. An empty chunk gives nullopt and no error; a chunk
  // in which inflate finds corrupt data gives nullopt and *error.
  std::optional<platform::Data> uncompressBytes(const std::uint8_t* bytes, std::size_t length,
                                                platform::ErrorRef* error);

  // The whole block inflated; nullopt for an empty block (no error) or on
  // failure (*error set). A stream that ends early gives what it holds.
  // With a `maximumLength` (0: none), inflating more than that fails.
  static std::optional<platform::Data> uncompressData(const platform::Data& data, platform::ErrorRef* error,
                                                      std::uint64_t maximumLength);
  static std::optional<platform::Data> uncompressData(const platform::Data& data, platform::ErrorRef* error) {
    return uncompressData(data, error, 0);
  }

  // Inflates the file at `source` into `destination` (created or
  // replaced). False with *error set on failure, also when the result
  // would pass `maximumLength` (0: none).
  static bool uncompressDataFromFile(const std::string& source, const std::string& destination,
                                     platform::ErrorRef* error, std::uint64_t maximumLength);
  static bool uncompressDataFromFile(const std::string& source, const std::string& destination,
                                     platform::ErrorRef* error) {
    return uncompressDataFromFile(source, destination, error, 0);
  }

  // "Decompression of data failed with code %i".
  static platform::ErrorRef inflateErrorWithCode(int code);

 private:
  WireDataDecompressor() : WireDataCodec(Direction::Decompress) {}
};

}  // namespace talvenor
