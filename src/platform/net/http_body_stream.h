// The source of a request body that a read stream pulls as it sends, so a
// large body (a file) is never read whole into memory. Callers adapt their
// own input streams to it; fromData and fromFile cover the plain cases.
//
// Thread safety: a read stream calls open, read and close from its I/O
// thread, one call at a time; implementations need no locking of their own
// unless they share state with other threads. The read stream keeps the
// body stream alive, and after HTTPReadStream::close() the I/O thread may
// still be inside read() for a moment: an owner that also touches the body
// stream (to close it, say) must synchronize with those calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/stream.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class HTTPBodyStream {
 public:
  virtual ~HTTPBodyStream() = default;

  // Called once before the first read; false fails the exchange.
  virtual bool open() { return true; }
  // Copies at most maxLength bytes into buffer: the count, 0 at the end,
  // -1 on a read error (the exchange then fails).
  virtual long read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  virtual void close() {}
  // The body's total length when known in advance; a body of unknown length
  // is sent chunked (HTTP/1.1).
  virtual std::optional<std::uint64_t> length() const { return std::nullopt; }
  // The platform input stream the body is pulled from, when it was made
  // from one (fromInputStream); nullptr for the other kinds.
  virtual std::shared_ptr<InputStream> sourceStream() const { return nullptr; }

  static std::shared_ptr<HTTPBodyStream> fromData(Data bytes);
  static std::shared_ptr<HTTPBodyStream> fromFile(std::string path);
  // Pulls from a platform input stream; `length` when the caller knows it.
  static std::shared_ptr<HTTPBodyStream> fromInputStream(std::shared_ptr<InputStream> stream,
                                                         std::optional<std::uint64_t> length = std::nullopt);
};

using HTTPBodyStreamRef = std::shared_ptr<HTTPBodyStream>;

}  // namespace talvenor::platform
