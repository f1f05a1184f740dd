/*
 * Drives one multipart part through its phases. read copies the current phase's encoded text,
 * starting at phaseReadOffset_, or pulls body bytes from inputStream(). It falls through to the
 * next phase within the same call whenever a phase finishes. Every phase change goes through
 * transitionToNextPhase, which runs transitionOnMainThread on the main thread and resets the
 * offset. contentLength sums the same encoded texts with the declared body length, and delivered_
 * counts the bytes handed out so deliveredWhole can compare the two.
 */
#include "httpclient/HcHTTPBodyPart.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/charset.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"

namespace talvenor {

namespace {

constexpr const char* kCRLF = "\r\n";

// Closed counts as ended, so once phase 3 closes the body stream, hasBytesAvailable is false
// outside phase 4.
bool hasEnded(const platform::InputStream& stream) {
  switch (stream.streamStatus()) {
    case platform::StreamStatus::AtEnd:
    case platform::StreamStatus::Closed:
    case platform::StreamStatus::Error: return true;
    default: return false;
  }
}

}  // namespace

// The constructor's transition moves the part from HcInitialPhase to the opening boundary, on the
// main thread.
HcHTTPBodyPart::HcHTTPBodyPart() : headers_(platform::Dictionary::make()) { transitionToNextPhase(); }

HcHTTPBodyPart::~HcHTTPBodyPart() {
  if (inputStream_) inputStream_->close();
}

std::shared_ptr<platform::InputStream> HcHTTPBodyPart::inputStream() {
  if (inputStream_) return inputStream_;
  // The stream is kept in inputStream_, so later calls, and the phase changes, all see the same
  // stream.
  if (const auto* data = std::get_if<platform::Data>(&body_)) {
    inputStream_ = platform::InputStream::inputStreamWithData(*data);
  } else if (const auto* url = std::get_if<platform::URL>(&body_)) {
    inputStream_ = platform::InputStream::inputStreamWithFileAtPath(url->path());
  } else {
    inputStream_ = std::get<std::shared_ptr<platform::InputStream>>(body_);
  }
  return inputStream_;
}

platform::Data HcHTTPBodyPart::encoded(const std::string& text) const {
  auto encoding = platform::encodingFromNumber(stringEncoding_);
  // An unknown encoding number or an unencodable text gives empty data, so contentLength counts 0
  // for it and readData passes that phase at once.
  if (!encoding) return {};
  return platform::dataUsingEncoding(text, *encoding).value_or(platform::Data{});
}

std::string HcHTTPBodyPart::openingBoundary() const {
  // With boundary "b", the first part opens with "--b\r\n", and later parts open with
  // "\r\n--b\r\n", whose leading CR LF ends the previous body.
  return hasInitialBoundary_ ? platform::format("--%@%@", boundary_, kCRLF)
                             : platform::format("%@--%@%@", kCRLF, boundary_, kCRLF);
}

std::string HcHTTPBodyPart::closingBoundary() const {
  // Only a part flagged final writes "\r\n--b--\r\n"; the others give empty text.
  return hasFinalBoundary_ ? platform::format("%@--%@--%@", kCRLF, boundary_, kCRLF) : std::string();
}

std::string HcHTTPBodyPart::stringForHeaders() const {
  std::string text;
  if (headers_) {
    headers_->forEach([&text](const std::string& name, const platform::Value& value) {
      text += platform::format("%@: %@%@", name, value.stringValue(), kCRLF);
    });
  }
  // The extra CR LF ends the header block; with no headers the block is just "\r\n".
  return text + kCRLF;
}

std::uint64_t HcHTTPBodyPart::contentLength() const {
  // The body is counted at its declared length, not at what the stream yields.
  return encoded(openingBoundary()).size() + encoded(stringForHeaders()).size() + bodyContentLength_ +
         encoded(closingBoundary()).size();
}

bool HcHTTPBodyPart::hasBytesAvailable() {
  if (phase_ == HcFinalBoundaryPhase) return true;
  return !hasEnded(*inputStream());
}

long HcHTTPBodyPart::read(std::uint8_t* buffer, std::size_t maxLength) {
  std::size_t total = 0;
  // Separate ifs rather than else-ifs let one call cross several phases, each writing at buffer +
  // total.
  if (phase_ == HcEncapsulationBoundaryPhase) total += readData(encoded(openingBoundary()), buffer, maxLength);
  if (phase_ == HcHeaderPhase) total += readData(encoded(stringForHeaders()), buffer + total, maxLength - total);
  if (phase_ == HcBodyPhase) {
    const long count = readBody(buffer + total, maxLength - total);
    if (count < 0) return -1;
    total += static_cast<std::size_t>(count);
  }
  if (phase_ == HcFinalBoundaryPhase) total += readData(encoded(closingBoundary()), buffer + total, maxLength - total);
  delivered_ += total;
  return static_cast<long>(total);
}

long HcHTTPBodyPart::readBody(std::uint8_t* buffer, std::size_t maxLength) {
  auto stream = inputStream();
  const std::uint64_t remaining = bodyContentLength_ - bodyBytesRead_;
  // A zero-length body, or one already read to its declared length, ends the phase without
  // touching the stream.
  if (remaining == 0) {
    transitionToNextPhase();
    return 0;
  }
  // With no buffer space left the phase stays, so the next call resumes here.
  if (maxLength == 0) return 0;
  // The read is capped at what is left: with maxLength 4096 and 100 bytes remaining, only 100 are
  // asked for.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(maxLength, remaining));
  const long count = stream->read(buffer, wanted);
  if (count < 0) {
    // The stream's own error is preferred; otherwise a request-body-exhausted URL error is used.
    readError_ = stream->streamError() ? stream->streamError()
                                       : platform::makeURLError(platform::NSURLErrorRequestBodyStreamExhausted);
    return -1;
  }
  bodyBytesRead_ += static_cast<std::uint64_t>(count);
  // A body that ends before its declared length (a file that shrank, a
  // stream that ran dry, or one that gives nothing) ends the phase too;
  // the body stream then finds the part incomplete.
  if (bodyBytesRead_ == bodyContentLength_ || count == 0 || hasEnded(*stream)) transitionToNextPhase();
  return count;
}

std::size_t HcHTTPBodyPart::readData(const platform::Data& text, std::uint8_t* buffer, std::size_t maxLength) {
  // The clamp keeps text.size() - offset from wrapping around.
  const std::size_t offset = static_cast<std::size_t>(std::min<std::uint64_t>(phaseReadOffset_, text.size()));
  const std::size_t count = std::min(text.size() - offset, maxLength);
  if (count > 0) std::memcpy(buffer, text.data() + offset, count);
  phaseReadOffset_ += count;
  // Using >= lets an empty text finish its phase at once with a count of 0.
  if (phaseReadOffset_ >= text.size()) transitionToNextPhase();
  return count;
}

bool HcHTTPBodyPart::transitionToNextPhase() {
  if (platform::Thread::isMainThread()) {
    transitionOnMainThread();
  } else {
    // The sync call blocks the reader until the change is done; the main-thread branch runs the
    // change inline instead, because a sync call from the main thread to itself would never
    // return.
    platform::DispatchQueue::main()->sync([this] { transitionOnMainThread(); });
  }
  return true;
}

void HcHTTPBodyPart::transitionOnMainThread() {
  switch (phase_) {
    case HcEncapsulationBoundaryPhase: phase_ = HcHeaderPhase; break;
    case HcHeaderPhase: {
      // Platform streams are read by polling, so there is no run loop to
      // schedule the body stream in; opening it is what the phase needs.
      auto stream = inputStream();
      // A caller's stream that is already open is not opened again.
      if (stream->streamStatus() == platform::StreamStatus::NotOpen) stream->open();
      phase_ = HcBodyPhase;
      break;
    }
    case HcBodyPhase:
      inputStream()->close();
      phase_ = HcFinalBoundaryPhase;
      break;
    case HcFinalBoundaryPhase:
    case HcInitialPhase: phase_ = HcEncapsulationBoundaryPhase; break;
  }
  // Each phase's text is read from its first byte.
  phaseReadOffset_ = 0;
}

std::shared_ptr<HcHTTPBodyPart> HcHTTPBodyPart::copy() const {
  // The fresh part's constructor has already moved it to phase 1; the stream, counters, read error
  // and boundary flags start afresh.
  auto fresh = std::make_shared<HcHTTPBodyPart>();
  fresh->stringEncoding_ = stringEncoding_;
  fresh->headers_ = headers_;
  fresh->bodyContentLength_ = bodyContentLength_;
  fresh->body_ = body_;
  fresh->boundary_ = boundary_;
  return fresh;
}

}  // namespace talvenor
