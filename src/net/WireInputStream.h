// WireInputStream: the stream a request body is read through, so that
// uploads count against the engine's bandwidth allowance. It wraps a file
// or memory input stream; the network layer pulls the body from it as the
// request is sent. Each read first takes, under the class's own lock, the
// throttling allowance (cut to no less than 1 byte) and counts the length
// asked for as used; the wrapped stream is then read outside that lock.
//
// Thread safety: the network layer reads from its I/O thread; the request
// may close the stream from its own thread; each instance serialises the
// calls on its wrapped stream with a lock of its own. The class lock serialises the accounting of every body read of
// every request; it is taken before the throttling lock, never after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/stream.h"
#include "platform/foundation/value.h"
#include "platform/net/http_body_stream.h"

namespace talvenor {

class WireHTTPRequest;

class WireInputStream final : public platform::HTTPBodyStream {
 public:
  static std::shared_ptr<WireInputStream> inputStreamWithFileAtPath(const std::string& path,
                                                                     const std::shared_ptr<WireHTTPRequest>& request);
  static std::shared_ptr<WireInputStream> inputStreamWithData(const platform::Data& data,
                                                              const std::shared_ptr<WireHTTPRequest>& request);

  // The wrapped stream.
  const std::shared_ptr<platform::InputStream>& stream() const { return stream_; }
  // The request whose body this is (not retained).
  std::shared_ptr<WireHTTPRequest> request() const { return request_.lock(); }

  // HTTPBodyStream: open and close pass to the wrapped stream; read is
  // throttled.
  bool open() override;
  long read(std::uint8_t* buffer, std::size_t maxLength) override;
  void close() override;
  std::optional<std::uint64_t> length() const override { return length_; }

  platform::StreamStatus streamStatus() const;
  platform::ErrorRef streamError() const;

 private:
  WireInputStream(std::shared_ptr<platform::InputStream> stream, std::weak_ptr<WireHTTPRequest> request,
                  std::optional<std::uint64_t> length)
      : stream_(std::move(stream)), request_(std::move(request)), length_(length) {}

  // Serialises the wrapped stream's calls: the network layer reads from
  // its I/O thread while the request may close the body on its own.
  mutable std::mutex streamMutex_;
  std::shared_ptr<platform::InputStream> stream_;
  std::weak_ptr<WireHTTPRequest> request_;
  std::optional<std::uint64_t> length_;
};

}  // namespace talvenor
