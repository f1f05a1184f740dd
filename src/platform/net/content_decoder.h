// Decodes a response body sent with a content coding (gzip, deflate) as it
// arrives, the way URL loading hands bodies to its clients. A body that
// decodes to more than its maximum (256 MiB unless given) fails as
// corrupt data does: a small coded body must not become gigabytes in
// memory.
//
// Thread safety: one decoder per body; needs external synchronization.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class ContentDecoder final {
 public:
  static constexpr std::uint64_t kDefaultMaximumDecodedLength = std::uint64_t{256} << 20;

  // A decoder for the "Content-Encoding" value, or nullptr when the body is
  // not coded (absent, "identity") or the coding is unknown.
  static std::unique_ptr<ContentDecoder> create(const std::string& contentEncoding,
                                                std::uint64_t maximumDecodedLength = kDefaultMaximumDecodedLength);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Appends the decoded form of the bytes to out; false on corrupt data and
  // once the body has decoded to more than its maximum.
  bool decode(const std::uint8_t* bytes, std::size_t length, Data& out);
  // Whether the coded stream ended properly.
  bool isComplete() const { return complete_; }

 private:
  ContentDecoder() = default;
  struct ZStream;
  std::unique_ptr<ZStream> z_;
  bool complete_ = false;
  bool rawFallbackTried_ = false;
  bool rawDeflateAllowed_ = false;
  std::uint64_t maximumDecodedLength_ = kDefaultMaximumDecodedLength;
  std::uint64_t decodedLength_ = 0;
};

}  // namespace talvenor::platform
