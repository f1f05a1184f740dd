// One part of a multipart body: it hands out its opening boundary, its
// header block, its body and (when it is the last part) the final boundary,
// phase by phase, into whatever buffer space a reader offers.
//
// Phases: 1 opening boundary, 2 header block, 3 body, 4 final boundary;
// after phase 4 the part is back in phase 1 with its body stream closed,
// so it reports no more bytes. The body is read through an input stream
// made on first use (over the data, over the file, or the caller's stream)
// and opened when phase 3 starts.
//
// A part never delivers more body bytes than it declares; a body that
// fails makes the read fail with readError(), and one that ends early
// leaves the part short of its length (deliveredWhole), which the body
// stream reports: a receiver is never handed a shorter body as complete.
//
// Thread safety: one reader at a time, on any thread. Every phase change,
// the first one made by the constructor included, runs on the main thread
// and the reader waits for it (inline when the reader is the main thread),
// so a part must not be made or read on a thread the main thread waits for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/foundation/error.h"
#include "platform/foundation/stream.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class HcHTTPBodyPart final {
 public:
  enum Phase : std::int32_t {
    HcInitialPhase = 0,
    HcEncapsulationBoundaryPhase = 1,
    HcHeaderPhase = 2,
    HcBodyPhase = 3,
    HcFinalBoundaryPhase = 4,
  };
  // Data, a file URL, or an input stream the body is read from.
  using Body = std::variant<platform::Data, platform::URL, std::shared_ptr<platform::InputStream>>;

  HcHTTPBodyPart();
  // Closes the body's input stream if one was made.
  ~HcHTTPBodyPart();
  HcHTTPBodyPart(const HcHTTPBodyPart&) = delete;
  HcHTTPBodyPart& operator=(const HcHTTPBodyPart&) = delete;

  Phase phase() const { return phase_; }
  std::uint32_t stringEncoding() const { return stringEncoding_; }
  void setStringEncoding(std::uint32_t encoding) { stringEncoding_ = encoding; }
  const std::string& boundary() const { return boundary_; }
  void setBoundary(std::string boundary) { boundary_ = std::move(boundary); }
  // Header name -> text value.
  const platform::DictionaryRef& headers() const { return headers_; }
  void setHeaders(platform::DictionaryRef headers) { headers_ = std::move(headers); }
  const Body& body() const { return body_; }
  void setBody(Body body) { body_ = std::move(body); }
  std::uint64_t bodyContentLength() const { return bodyContentLength_; }
  void setBodyContentLength(std::uint64_t length) { bodyContentLength_ = length; }
  bool hasInitialBoundary() const { return hasInitialBoundary_; }
  void setHasInitialBoundary(bool has) { hasInitialBoundary_ = has; }
  bool hasFinalBoundary() const { return hasFinalBoundary_; }
  void setHasFinalBoundary(bool has) { hasFinalBoundary_ = has; }

  // The body's stream, made on first use and then kept.
  std::shared_ptr<platform::InputStream> inputStream();
  // Each header as "name: value" and CR LF, then one more CR LF.
  std::string stringForHeaders() const;
  // Opening boundary + header block + declared body length + final
  // boundary when it has one, in bytes of the part's encoding.
  std::uint64_t contentLength() const;
  // True in phase 4; otherwise while the body stream has not reached its
  // end, been closed or failed.
  bool hasBytesAvailable();
  // Whether everything the part declares has been handed out.
  bool deliveredWhole() const { return delivered_ == contentLength(); }

  // Delivers up to maxLength bytes, continuing where the last read
  // stopped: the count, or -1 when the body's stream failed (readError()
  // tells why).
  long read(std::uint8_t* buffer, std::size_t maxLength);
  platform::ErrorRef readError() const { return readError_; }

  // Moves to the next phase (on the main thread, waiting for it there);
  // entering the body phase opens the body stream, leaving it closes it.
  // Always true.
  bool transitionToNextPhase();

  // A fresh part in phase 1, without stream or boundary flags, with the
  // same encoding, headers, declared length, body and boundary. A stream
  // body is shared with this part.
  std::shared_ptr<HcHTTPBodyPart> copy() const;

 private:
  // Copies what is left of the current phase's text from phaseReadOffset_
  // and moves to the next phase once all of it was delivered (at once for
  // an empty text).
  std::size_t readData(const platform::Data& text, std::uint8_t* buffer, std::size_t maxLength);
  long readBody(std::uint8_t* buffer, std::size_t maxLength);
  void transitionOnMainThread();
  platform::Data encoded(const std::string& text) const;
  std::string openingBoundary() const;
  std::string closingBoundary() const;

  Phase phase_ = HcInitialPhase;
  std::uint64_t phaseReadOffset_ = 0;
  std::uint64_t bodyBytesRead_ = 0;
  std::uint64_t delivered_ = 0;
  std::shared_ptr<platform::InputStream> inputStream_;
  bool hasInitialBoundary_ = false;
  bool hasFinalBoundary_ = false;
  std::uint32_t stringEncoding_ = 4;
  std::string boundary_;
  platform::DictionaryRef headers_;
  Body body_;
  std::uint64_t bodyContentLength_ = 0;
  platform::ErrorRef readError_;
};

}  // namespace talvenor
