// The body of a multipart request as a platform input stream: it pulls
// its parts one after another as the connection reads, so file and stream
// bodies are never held whole in memory, and its declared length is known
// before the first byte is sent.
//
// A stream is read once: open, reads, close. A closed stream, or one read
// before it was opened, reads 0 bytes. A copy starts again from the first
// byte (how a connection gets a fresh body for a retry); a part read from
// a caller's input stream shares that stream with its copy.
//
// Throttling: one read stops taking part reads once it holds
// numberOfBytesInPacket bytes or more (a single part read may fill the
// whole buffer, so a read can return more than a packet), and waits
// `delay` seconds of real time after each part read.
//
// A part that fails or ends short of its declared length fails the read:
// it returns -1 with the part's error in streamError(), so the connection
// fails the upload instead of sending a truncated body as complete.
//
// Thread safety: one reader at a time, on any thread; see HcHTTPBodyPart
// for the main-thread phase changes a read waits for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "httpclient/HcHTTPBodyPart.h"
#include "platform/foundation/stream.h"

namespace talvenor {

class HcMultipartBodyStream final : public platform::InputStream {
 public:
  static constexpr std::size_t kDefaultNumberOfBytesInPacket = std::numeric_limits<std::int32_t>::max();

  explicit HcMultipartBodyStream(std::uint32_t stringEncoding);

  std::uint32_t stringEncoding() const { return stringEncoding_; }
  std::size_t numberOfBytesInPacket() const { return numberOfBytesInPacket_; }
  void setNumberOfBytesInPacket(std::size_t count) { numberOfBytesInPacket_ = count; }
  double delay() const { return delay_; }
  void setDelay(double seconds) { delay_ = seconds; }

  const std::vector<std::shared_ptr<HcHTTPBodyPart>>& HTTPBodyParts() const { return parts_; }
  void appendHTTPBodyPart(std::shared_ptr<HcHTTPBodyPart> part);
  // Marks the first part to open with the initial boundary and the last to
  // close with the final one (the same part when there is one).
  void setInitialAndFinalBoundaries();
  bool isEmpty() const { return parts_.empty(); }
  // The sum of the parts' lengths.
  std::uint64_t contentLength() const;

  // Opening an open stream does nothing; otherwise the stream is open,
  // the boundaries are marked and reading starts at the first part.
  void open() override;
  void close() override;
  long read(std::uint8_t* buffer, std::size_t maxLength) override;
  bool hasBytesAvailable() const override;

  // A new stream over copies of the parts, boundaries marked, packet size
  // and delay at their defaults.
  std::shared_ptr<HcMultipartBodyStream> copy() const;

 private:
  // The part to read next: the current one while it has bytes, else the
  // next; nullptr at the end. Sets *error when a part ran out short of
  // its declared length.
  HcHTTPBodyPart* partToRead(platform::ErrorRef* error);

  const std::uint32_t stringEncoding_;
  std::size_t numberOfBytesInPacket_ = kDefaultNumberOfBytesInPacket;
  double delay_ = 0;
  std::vector<std::shared_ptr<HcHTTPBodyPart>> parts_;
  std::size_t nextPart_ = 0;
  HcHTTPBodyPart* currentPart_ = nullptr;
};

}  // namespace talvenor
