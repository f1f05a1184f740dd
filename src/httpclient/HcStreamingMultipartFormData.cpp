/*
 * Builds a streamed multipart/form-data body. Each append route turns its input into headers plus
 * a body (data, a file URL or an input stream) with a known length, and hands an HcHTTPBodyPart to
 * the one body stream. Every part gets the form's encoding and its single boundary, made once in
 * the constructor. Finalizing marks the first and last boundaries, then puts the stream and the
 * Content-Type and Content-Length headers on the stored request, so it belongs after the last
 * append.
 */
#include "httpclient/HcStreamingMultipartFormData.h"

#include "Tools/share/MultipartName.h"
#include "httpclient/HcLocalizedString.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/mime_type.h"
#include "platform/net/network_errors.h"
#include "platform/security/random.h"

namespace talvenor {

namespace {

using platform::Value;

// Eight random bytes read as two big-endian 32-bit numbers and printed as sixteen hex digits:
// bytes 01 02 03 04 0A 0B 0C 0D give first 0x01020304 and second 0x0A0B0C0D, hence
// "FormPart+010203040A0B0C0D".
std::string randomBoundary() {
  const platform::Data bytes = platform::randomBytes(8);
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (int i = 0; i < 4; ++i) {
    first = (first << 8) | bytes[static_cast<std::size_t>(i)];
    second = (second << 8) | bytes[static_cast<std::size_t>(i + 4)];
  }
  return platform::format("FormPart+%08X%08X", first, second);
}

// Every file URL failure gets the request serialization domain and the bad-URL code; only the
// localized failure reason tells them apart.
platform::ErrorRef fileURLError(std::string_view reason) {
  auto userInfo = platform::Dictionary::make();
  userInfo->setObject(Value(HcNetworkingLocalizedString(reason)), platform::NSLocalizedFailureReasonErrorKey);
  return std::make_shared<platform::Error>(std::string(HcURLRequestSerializationErrorDomain),
                                           platform::NSURLErrorBadURL, userInfo);
}

// Both names pass through multipartQuotedName before being placed inside the double quotes of
// Content-Disposition.
platform::DictionaryRef fileHeaders(std::string_view name, std::string_view fileName, std::string_view mimeType) {
  return platform::Dictionary::make(
      {{"Content-Disposition", Value(platform::format("form-data; name=\"%@\"; filename=\"%@\"",
                                                      multipartQuotedName(name), multipartQuotedName(fileName)))},
       {"Content-Type", Value(std::string(mimeType))}});
}

}  // namespace

// The boundary is fixed for the form's lifetime, and the body stream is given the same encoding as
// the parts.
HcStreamingMultipartFormData::HcStreamingMultipartFormData(platform::URLRequest request, std::uint32_t stringEncoding)
    : request_(std::move(request)),
      stringEncoding_(stringEncoding),
      boundary_(randomBoundary()),
      bodyStream_(std::make_shared<HcMultipartBodyStream>(stringEncoding)) {}

bool HcStreamingMultipartFormData::appendPartWithFileURL(const platform::URL& fileURL, std::string_view name,
                                                         platform::ErrorRef* error) {
  // Falls back to application/octet-stream when the extension maps to no MIME type, and uses the
  // URL's last path component as the file name.
  const std::string mimeType =
      platform::preferredMIMETypeForPathExtension(fileURL.pathExtension()).value_or("application/octet-stream");
  return appendPartWithFileURL(fileURL, name, fileURL.lastPathComponent(), mimeType, error);
}

bool HcStreamingMultipartFormData::appendPartWithFileURL(const platform::URL& fileURL, std::string_view name,
                                                         std::string_view fileName, std::string_view mimeType,
                                                         platform::ErrorRef* error) {
  // The checks run in order: not a file URL, then no file at the path, then unreadable attributes;
  // each stops with the error handed to platform::fail, before any part is appended.
  if (!fileURL.isFileURL()) return platform::fail(error, fileURLError("Expected URL to be a file URL"));
  const auto& files = platform::FileManager::defaultManager();
  const std::string path = fileURL.path();
  if (!files.fileExistsAtPath(path)) return platform::fail(error, fileURLError("File URL not reachable."));
  platform::ErrorRef attributesError;
  auto attributes = files.attributesOfItemAtPath(path, &attributesError);
  if (!attributes) return platform::fail(error, attributesError);
  // The part's declared length is the size the file's attributes report at the moment of
  // appending.
  const auto size = static_cast<std::uint64_t>(attributes->objectForKey(platform::NSFileSize).longLongValue());
  appendPart(fileHeaders(name, fileName, mimeType), fileURL, size);
  return true;
}

void HcStreamingMultipartFormData::appendPartWithInputStream(std::shared_ptr<platform::InputStream> inputStream,
                                                             std::string_view name, std::string_view fileName,
                                                             std::int64_t length, std::string_view mimeType) {
  // The stream is not measured: the caller's length becomes the part's declared length as given.
  appendPart(fileHeaders(name, fileName, mimeType), std::move(inputStream), static_cast<std::uint64_t>(length));
}

void HcStreamingMultipartFormData::appendPartWithFileData(const platform::Data& data, std::string_view name,
                                                          std::string_view fileName, std::string_view mimeType) {
  appendPartWithHeaders(fileHeaders(name, fileName, mimeType), data);
}

void HcStreamingMultipartFormData::appendPartWithFormData(const platform::Data& data, std::string_view name) {
  appendPartWithHeaders(platform::Dictionary::make({{"Content-Disposition",
                                                     Value(platform::format("form-data; name=\"%@\"",
                                                                            multipartQuotedName(name)))}}),
                        data);
}

void HcStreamingMultipartFormData::appendPartWithHeaders(platform::DictionaryRef headers, const platform::Data& body) {
  // The data's own size is the part's declared length.
  appendPart(std::move(headers), body, body.size());
}

void HcStreamingMultipartFormData::appendPart(platform::DictionaryRef headers, HcHTTPBodyPart::Body body,
                                              std::uint64_t length) {
  // Every part carries the form's one boundary and encoding, set before it is handed to the body
  // stream.
  auto part = std::make_shared<HcHTTPBodyPart>();
  part->setStringEncoding(stringEncoding_);
  part->setHeaders(std::move(headers));
  part->setBoundary(boundary_);
  part->setBody(std::move(body));
  part->setBodyContentLength(length);
  bodyStream_->appendHTTPBodyPart(std::move(part));
}

void HcStreamingMultipartFormData::throttleBandwidthWithPacketSize(std::size_t numberOfBytes, double delay) {
  // Only forwarded: the body stream does the pacing with these two values.
  bodyStream_->setNumberOfBytesInPacket(numberOfBytes);
  bodyStream_->setDelay(delay);
}

platform::URLRequest HcStreamingMultipartFormData::requestByFinalizingMultipartFormData() {
  // With no parts the request is returned as given, with no body and no multipart headers.
  if (bodyStream_->isEmpty()) return request_;
  // The boundaries are marked before the length is read, so the length taken next is that of the
  // form with its opening and closing boundaries.
  bodyStream_->setInitialAndFinalBoundaries();
  const std::uint64_t length = bodyStream_->contentLength();
  request_.setHTTPBodyStream(platform::HTTPBodyStream::fromInputStream(bodyStream_, length));
  request_.setValue(platform::format("multipart/form-data; boundary=%@", boundary_), "Content-Type");
  // Content-Length carries the same length the body stream was declared with, printed as an
  // unsigned decimal.
  request_.setValue(platform::format("%llu", static_cast<unsigned long long>(length)), "Content-Length");
  return request_;
}

}  // namespace talvenor
