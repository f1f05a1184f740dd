// The shared core of the request engine's two gzip codecs
// (WireDataCompressor and WireDataDecompressor): one zlib stream kept across
// calls, the chunk loop that feeds it, and the file-to-file pump that moves a
// file through it in 256 KiB pieces.
//
// Failures are errors of the engine's domain with its compression code
// (WireHTTPRequestErrorDomain, WireCompressionError).
//
// Thread safety: an instance is used by one thread at a time; the static
// file operations make codecs of their own and share nothing.
#pragma once

#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace talvenor {

// Files move through a codec in pieces of this many bytes, so that large
// bodies never sit whole in memory.
inline constexpr std::size_t kWireDataCodecFileChunkSize = 262144;

class WireDataCodec {
 public:
  enum class Direction { Compress, Decompress };

  WireDataCodec(const WireDataCodec&) = delete;
  WireDataCodec& operator=(const WireDataCodec&) = delete;
  // Ends a stream that is still ready; any error is dropped.
  virtual ~WireDataCodec();

  // True while the zlib stream is initialised and not yet ended.
  bool streamReady() const { return streamReady_.load(); }

  // Initialises the stream when it is not ready; returns the error when
  // zlib refuses, else nullptr.
  platform::ErrorRef setupStream();
  // Ends a ready stream; returns the error when zlib reports one.
  platform::ErrorRef closeStream();

  // The most bytes the stream may produce in all (0: no limit). Past it
  // processing stops with an error, so a small hostile body cannot make
  // an unbounded one.
  void setOutputLimit(std::uint64_t bytes) { outputLimit_ = bytes; }
  std::uint64_t outputLimit() const { return outputLimit_; }
  // Whether `error` is the one a codec gives for output past its limit.
  static bool isOutputLimitError(const platform::ErrorRef& error);

 protected:
  explicit WireDataCodec(Direction direction) : direction_(direction) {}

  // Runs one chunk through the stream. An empty chunk gives nullopt and no
  // error without touching zlib. On a zlib failure *error (when given)
  // receives the codec's error and the result is nullopt. `finish` asks
  // deflate to end the stream (compression only).
  std::optional<platform::Data> processBytes(const std::uint8_t* bytes, std::size_t length, platform::ErrorRef* error,
                                             bool finish);

  // Moves the file at `source` through a fresh codec into `destination`,
  // which is created empty first. False with *error set on failure.
  // `outputLimit` caps what the file may grow to (0: no limit).
  static bool processFile(Direction direction, const std::string& source, const std::string& destination,
                          platform::ErrorRef* error, std::uint64_t outputLimit = 0);

  // The codec's error for a zlib result code.
  static platform::ErrorRef errorWithCode(Direction direction, int code);
  // The codec's error for output past the limit.
  static platform::ErrorRef outputLimitError(Direction direction, std::uint64_t limit);

 private:
  // Ends a compression stream whose input is all given (no further bytes).
  std::optional<platform::Data> finishWithoutInput(platform::ErrorRef* error);
  std::optional<platform::Data> runStream(const std::uint8_t* bytes, std::size_t length, platform::ErrorRef* error,
                                          bool finish);
  static std::unique_ptr<WireDataCodec> makeReady(Direction direction, platform::ErrorRef* error);

  const Direction direction_;
  std::atomic<bool> streamReady_{false};
  std::uint64_t outputLimit_ = 0;  // bytes; 0 for none
  z_stream zStream_{};  // the library's own record; input and output are set before each call
};

}  // namespace talvenor
