// What a caller fills a multipart form through: parts from files, data,
// input streams and plain form fields, each ending up as one part of a
// "multipart/form-data" body in the order appended, and a throttle on how
// fast the body is read.
//
// Field and file names are written between quotes in the part's
// "Content-Disposition" header; a quote, CR or LF in them is
// percent-escaped so a name can never add header lines.
//
// Thread safety: a form belongs to the thread that builds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/stream.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

// Failures of the multipart builder and the request serializer.
inline constexpr std::string_view HcURLRequestSerializationErrorDomain = "com.corvelane.error.serialization.request";

class HcMultipartFormData {
 public:
  virtual ~HcMultipartFormData() = default;

  // A file part named after the URL's last path component, its MIME type
  // from the file's extension ("application/octet-stream" when unknown).
  virtual bool appendPartWithFileURL(const platform::URL& fileURL, std::string_view name,
                                     platform::ErrorRef* error) = 0;
  // A file part whose body is read from the file as the body is sent; its
  // declared length is the file's size now. False (and *error) when the
  // URL is not a file URL, reaches nothing or its size cannot be read;
  // nothing is appended then.
  virtual bool appendPartWithFileURL(const platform::URL& fileURL, std::string_view name, std::string_view fileName,
                                     std::string_view mimeType, platform::ErrorRef* error) = 0;
  // A file part whose body is `length` bytes read from the stream.
  virtual void appendPartWithInputStream(std::shared_ptr<platform::InputStream> inputStream, std::string_view name,
                                         std::string_view fileName, std::int64_t length,
                                         std::string_view mimeType) = 0;
  virtual void appendPartWithFileData(const platform::Data& data, std::string_view name, std::string_view fileName,
                                      std::string_view mimeType) = 0;
  // A plain form field.
  virtual void appendPartWithFormData(const platform::Data& data, std::string_view name) = 0;
  // A part with exactly these header fields (name -> text value).
  virtual void appendPartWithHeaders(platform::DictionaryRef headers, const platform::Data& body) = 0;
  // One body read gathers part reads until it holds `numberOfBytes` or
  // more, and waits `delay` seconds after each part read.
  virtual void throttleBandwidthWithPacketSize(std::size_t numberOfBytes, double delay) = 0;
};

}  // namespace talvenor
