// Helpers of the multipart tests: the body stream of a built request, the
// whole of a body read through a chosen buffer size, files in the test's
// sandbox, and input streams that fail or stop on purpose.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "httpclient/HcMultipartBodyStream.h"
#include "platform/foundation/error.h"
#include "platform/net/url_request.h"

namespace talvenor::testing {

// The multipart body stream a finished request carries; nullptr for none.
inline std::shared_ptr<HcMultipartBodyStream> multipartBodyOf(const platform::URLRequest& request) {
  const auto& body = request.HTTPBodyStream();
  return body ? std::dynamic_pointer_cast<HcMultipartBodyStream>(body->sourceStream()) : nullptr;
}

// What an opened stream delivers through reads of `bufferSize` bytes until
// a read gives 0 (or -1, which *failed records).
inline std::string drain(HcMultipartBodyStream& stream, std::size_t bufferSize, bool* failed = nullptr) {
  std::string delivered;
  std::string buffer(bufferSize, '\0');
  if (failed) *failed = false;
  for (;;) {
    const long count = stream.read(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
    if (count < 0 && failed) *failed = true;
    if (count <= 0) return delivered;
    delivered.append(buffer, 0, static_cast<std::size_t>(count));
  }
}

inline std::string readAll(HcMultipartBodyStream& stream, std::size_t bufferSize = 4096, bool* failed = nullptr) {
  stream.open();
  std::string delivered = drain(stream, bufferSize, failed);
  stream.close();
  return delivered;
}

inline void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives `prefix`, then fails with `error` on the next read.
class FailingInputStream final : public platform::InputStream {
 public:
  FailingInputStream(std::string prefix, platform::ErrorRef error)
      : prefix_(std::move(prefix)), error_(std::move(error)) {}
  void open() override { setStatus(platform::StreamStatus::Open); }
  void close() override { setStatus(platform::StreamStatus::Closed); }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (streamStatus() != platform::StreamStatus::Open) return -1;
    if (offset_ < prefix_.size()) {
      const std::size_t count = std::min(maxLength, prefix_.size() - offset_);
      std::copy_n(prefix_.data() + offset_, count, buffer);
      offset_ += count;
      return static_cast<long>(count);
    }
    failWithError(error_);
    return -1;
  }
  bool hasBytesAvailable() const override { return streamStatus() == platform::StreamStatus::Open; }

 private:
  std::string prefix_;
  platform::ErrorRef error_;
  std::size_t offset_ = 0;
};

}  // namespace talvenor::testing
