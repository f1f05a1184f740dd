// The multipart form builder: a caller appends parts through the
// HcMultipartFormData protocol, and the finished request carries them as a
// streamed "multipart/form-data" body with its boundary and exact
// "Content-Length".
//
// Each form has its own boundary, "FormPart+" and sixteen upper-case hex
// digits from two random 32-bit numbers.
//
// Thread safety: a form belongs to the thread that builds it; the parts'
// phase changes need the main loop turning (see HcHTTPBodyPart).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "httpclient/HcMultipartBodyStream.h"
#include "httpclient/HcMultipartFormData.h"
#include "platform/net/url_request.h"

namespace talvenor {

class HcStreamingMultipartFormData final : public HcMultipartFormData {
 public:
  HcStreamingMultipartFormData(platform::URLRequest request, std::uint32_t stringEncoding);

  const std::string& boundary() const { return boundary_; }
  std::uint32_t stringEncoding() const { return stringEncoding_; }
  const std::shared_ptr<HcMultipartBodyStream>& bodyStream() const { return bodyStream_; }

  bool appendPartWithFileURL(const platform::URL& fileURL, std::string_view name, platform::ErrorRef* error) override;
  bool appendPartWithFileURL(const platform::URL& fileURL, std::string_view name, std::string_view fileName,
                             std::string_view mimeType, platform::ErrorRef* error) override;
  void appendPartWithInputStream(std::shared_ptr<platform::InputStream> inputStream, std::string_view name,
                                 std::string_view fileName, std::int64_t length, std::string_view mimeType) override;
  void appendPartWithFileData(const platform::Data& data, std::string_view name, std::string_view fileName,
                              std::string_view mimeType) override;
  void appendPartWithFormData(const platform::Data& data, std::string_view name) override;
  void appendPartWithHeaders(platform::DictionaryRef headers, const platform::Data& body) override;
  void throttleBandwidthWithPacketSize(std::size_t numberOfBytes, double delay) override;

  // The request unchanged when no part was appended; otherwise with the
  // boundaries marked, the body stream (of the declared length) as its
  // body, "Content-Type: multipart/form-data; boundary=..." and
  // "Content-Length".
  platform::URLRequest requestByFinalizingMultipartFormData();

 private:
  void appendPart(platform::DictionaryRef headers, HcHTTPBodyPart::Body body, std::uint64_t length);

  platform::URLRequest request_;
  const std::uint32_t stringEncoding_;
  const std::string boundary_;
  std::shared_ptr<HcMultipartBodyStream> bodyStream_;
};

}  // namespace talvenor
