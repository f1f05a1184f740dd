/*
 * Wraps a file or memory input stream as an HTTP body stream whose length is known up front when
 * it can be. Each read first takes a throttling allowance and counts bytes under one lock shared
 * by every instance, then reads the wrapped stream under the instance's own lock. The owning
 * request is reached only through a weak pointer.
 */
#include "net/WireInputStream.h"

#include <algorithm>
#include <mutex>

#include "net/WireBandwidthThrottle.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/file_manager.h"

namespace talvenor {

using platform::InputStream;

namespace {

std::mutex& readLock() {
  // The mutex is allocated once and never freed, so it still exists for reads that happen while
  // other static objects are being destroyed.
  static auto* lock = new std::mutex();
  return *lock;
}

}  // namespace

std::shared_ptr<WireInputStream> WireInputStream::inputStreamWithFileAtPath(
    const std::string& path, const std::shared_ptr<WireHTTPRequest>& request) {
  // The length stays nullopt when the file's attributes cannot be read or its size is not a
  // number, so the body is then sent without a known length.
  std::optional<std::uint64_t> length;
  if (auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(path)) {
    const auto& size = attributes->objectForKey("NSFileSize");
    if (size.isNumber()) length = static_cast<std::uint64_t>(size.longLongValue());
  }
  return std::shared_ptr<WireInputStream>(
      new WireInputStream(InputStream::inputStreamWithFileAtPath(path), request, length));
}

std::shared_ptr<WireInputStream> WireInputStream::inputStreamWithData(const platform::Data& data,
                                                                      const std::shared_ptr<WireHTTPRequest>& request) {
  // For memory the length is simply the byte count of the data.
  return std::shared_ptr<WireInputStream>(
      new WireInputStream(InputStream::inputStreamWithData(data), request, data.size()));
}

bool WireInputStream::open() {
  std::lock_guard lock(streamMutex_);
  stream_->open();
  // Open fails only when the wrapped stream ends up in the Error status; any other status counts
  // as success.
  return stream_->streamStatus() != platform::StreamStatus::Error;
}

void WireInputStream::close() {
  std::lock_guard lock(streamMutex_);
  stream_->close();
}

platform::StreamStatus WireInputStream::streamStatus() const {
  std::lock_guard lock(streamMutex_);
  return stream_->streamStatus();
}

platform::ErrorRef WireInputStream::streamError() const {
  std::lock_guard lock(streamMutex_);
  return stream_->streamError();
}

long WireInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  std::size_t length = maxLength;
  {
    std::lock_guard lock(readLock());
    WireBandwidthThrottle& throttle = WireHTTPRequest::bandwidthThrottle();
    if (throttle.isBandwidthThrottled()) {
      const std::size_t allowance = throttle.maxUploadReadLength(platform::Date::now());
      // The owning request is asked to throttle only while it is still alive; the weak pointer
      // keeps the stream from holding it.
      if (auto owner = request_.lock()) owner->performThrottling();
      // Even an exhausted allowance lets one byte through, so the upload
      // keeps moving towards the next window.
      length = std::max<std::size_t>(1, std::min(length, allowance));
    }
    // The counted length is the one about to be asked for, not the count actually read. For
    // example, a request for 16384 bytes with an allowance of 4000 counts 4000, and an allowance
    // of 0 counts 1.
    throttle.incrementBandwidthUsedInLastSecond(length);
  }
  std::lock_guard lock(streamMutex_);
  return stream_->read(buffer, length);
}

}  // namespace talvenor
