/*
 * Streams a multipart body by reading its parts in order. Opening the stream flags the first part
 * with the initial boundary and the last part with the final boundary. Each read fills the buffer
 * from consecutive parts, and fails if a part ends short of its declared length. Parts are
 * appended first, then the stream is opened and read until it returns 0.
 */
#include "httpclient/HcMultipartBodyStream.h"

#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"

namespace talvenor {

HcMultipartBodyStream::HcMultipartBodyStream(std::uint32_t stringEncoding) : stringEncoding_(stringEncoding) {}

void HcMultipartBodyStream::appendHTTPBodyPart(std::shared_ptr<HcHTTPBodyPart> part) {
  parts_.push_back(std::move(part));
}

void HcMultipartBodyStream::setInitialAndFinalBoundaries() {
  // Every flag is cleared first, so after appends or copies only the ends carry boundaries; a
  // single part gets both.
  if (parts_.empty()) return;
  for (const auto& part : parts_) {
    part->setHasInitialBoundary(false);
    part->setHasFinalBoundary(false);
  }
  parts_.front()->setHasInitialBoundary(true);
  parts_.back()->setHasFinalBoundary(true);
}

std::uint64_t HcMultipartBodyStream::contentLength() const {
  std::uint64_t length = 0;
  for (const auto& part : parts_) length += part->contentLength();
  return length;
}

void HcMultipartBodyStream::open() {
  // Opening an already open stream does not rewind it.
  if (streamStatus() == platform::StreamStatus::Open) return;
  setStatus(platform::StreamStatus::Open);
  setInitialAndFinalBoundaries();
  nextPart_ = 0;
  // Reading restarts at the first part.
  currentPart_ = nullptr;
}

void HcMultipartBodyStream::close() { setStatus(platform::StreamStatus::Closed); }

// Stays true while the stream is open, even after the last part; read then returns 0.
bool HcMultipartBodyStream::hasBytesAvailable() const { return streamStatus() == platform::StreamStatus::Open; }

HcHTTPBodyPart* HcMultipartBodyStream::partToRead(platform::ErrorRef* error) {
  if (currentPart_ && currentPart_->hasBytesAvailable()) return currentPart_;
  if (currentPart_ && !currentPart_->deliveredWhole()) {
    // The part ran out before its declared length (a file that shrank, a
    // stream that ran dry or was used up by another body): ending the body
    // here would pass a truncated body off as complete.
    *error = platform::makeURLError(platform::NSURLErrorRequestBodyStreamExhausted);
    return nullptr;
  }
  // Moves to the next part, or to null once every part has been read.
  currentPart_ = nextPart_ < parts_.size() ? parts_[nextPart_++].get() : nullptr;
  return currentPart_;
}

long HcMultipartBodyStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  switch (streamStatus()) {
    case platform::StreamStatus::Open: break;
    case platform::StreamStatus::Error: return -1;
    default: return 0;  // closed, or not opened yet
  }
  std::size_t total = 0;
  // The loop stops once total reaches the smaller of maxLength and the packet size, so small
  // packets split the body across more calls.
  while (total < std::min(maxLength, numberOfBytesInPacket_)) {
    platform::ErrorRef partError;
    HcHTTPBodyPart* part = partToRead(&partError);
    if (partError) {
      failWithError(partError);
      return -1;
    }
    if (!part) break;
    // A spent part sends the loop back to partToRead, which either advances to the next part or
    // reports a short part.
    if (!part->hasBytesAvailable()) continue;
    const long count = part->read(buffer + total, maxLength - total);
    if (count < 0) {
      failWithError(part->readError());
      return -1;
    }
    total += static_cast<std::size_t>(count);
    // An optional pause after each part read slows the upload.
    if (delay_ > 0) platform::Thread::sleepForTimeInterval(delay_);
  }
  // Returns 0 once every part is done.
  return static_cast<long>(total);
}

std::shared_ptr<HcMultipartBodyStream> HcMultipartBodyStream::copy() const {
  auto fresh = std::make_shared<HcMultipartBodyStream>(stringEncoding_);
  // Each part is copied and the boundaries are recomputed; the read position is not carried over,
  // so the copy must be opened again.
  for (const auto& part : parts_) fresh->appendHTTPBodyPart(part->copy());
  fresh->setInitialAndFinalBoundaries();
  return fresh;
}

}  // namespace talvenor
