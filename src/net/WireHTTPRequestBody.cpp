// WireHTTPRequest: turning the request's fields into what goes on the
// wire — the body's length (compressed when asked), the method change for
// requests with a body, the engine's own headers, and the read stream with
// its body stream.
#include "net/WireDataCompressor.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireInputStream.h"
#include "net/WireUserAgent.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"

namespace talvenor {

namespace {

// A fresh path in the temporary directory, under a globally unique name.
std::string temporaryPath() {
  return platform::stringByAppendingPathComponent(platform::temporaryDirectory(), platform::globallyUniqueString());
}

}  // namespace

// Computes postLength_ once per request, from the file on disk when postBodyFilePath() is set or
// else from the in-memory body. If shouldCompressRequestBody() is set, the length is taken from a
// gzip copy instead. haveBuiltPostBody_ is set only at the end, so a failed compression or file
// lookup leaves it false and a later call tries again.
void WireHTTPRequest::buildPostBody() {
  if (haveBuiltPostBody_) return;

  const std::string bodyPath = postBodyFilePath();
  if (!bodyPath.empty()) {
    std::string measured = bodyPath;
    if (shouldCompressRequestBody()) {
      // The compressed file is made only while no path is recorded, so later calls reuse the
      // existing copy instead of compressing again.
      if (compressedPostBodyFilePath_.empty()) {
        compressedPostBodyFilePath_ = temporaryPath();
        platform::ErrorRef compressionError;
        if (!WireDataCompressor::compressDataFromFile(bodyPath, compressedPostBodyFilePath_, &compressionError)) {
          failWithError(compressionError);
          return;
        }
      }
      // Content-Length must count the bytes actually sent, so the compressed file's size is
      // measured in place of the original's.
      measured = compressedPostBodyFilePath_;
    }
    platform::ErrorRef fileError;
    auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(measured, &fileError);
    if (!attributes) {
      failWithError(wireFileError(platform::format(wire_messages::kFileAttributesFormat, measured), fileError));
      return;
    }
    postLength_ = static_cast<std::uint64_t>(attributes->objectForKey(platform::NSFileSize).longLongValue());
  } else {
    auto body = postBody();
    if (shouldCompressRequestBody() && body) {
      platform::ErrorRef compressionError;
      auto compressed = WireDataCompressor::compressData(*body, &compressionError);
      if (!compressed) {
        failWithError(compressionError);
        return;
      }
      compressedPostBody_ = std::make_shared<platform::Data>(std::move(*compressed));
      postLength_ = compressedPostBody_->size();
    } else {
      // A null body gives a length of 0, which skips the method change and the Content-Length
      // header below.
      postLength_ = body ? body->size() : 0;
    }
  }

  // For example, a GET with a 10-byte body is sent as POST with "Content-Length: 10". Methods
  // other than GET, DELETE and HEAD, such as PUT, keep their name.
  if (postLength_ > 0) {
    const std::string method = requestMethod();
    if (method == "GET" || method == "DELETE" || method == "HEAD") setRequestMethod("POST");
    addRequestHeader("Content-Length", platform::format("%llu", postLength_.load()));
  }
  haveBuiltPostBody_ = true;
}

void WireHTTPRequest::buildRequestHeaders() {
  if (haveBuiltRequestHeaders_) return;
  // The flag is set before any header is added, so a second call adds nothing, even after the
  // early return below.
  haveBuiltRequestHeaders_ = true;

  // A request with a main request copies all of that request's headers as they are. It skips
  // cookies, User-Agent, encodings and Range.
  if (auto main = mainRequest()) {
    if (auto headers = main->requestHeaders()) {
      headers->forEach([this](const std::string& name, const platform::Value& value) {
        addRequestHeader(name, value.stringValue());
      });
    }
    return;
  }

  applyCookieHeader();
  auto headers = requestHeaders();
  // A User-Agent the caller set is kept. The default is added only when none is present and a
  // default string exists.
  if (!headers || !headers->containsKey("User-Agent")) {
    if (auto userAgent = defaultUserAgentString()) addRequestHeader("User-Agent", *userAgent);
  }
  if (allowCompressedResponse()) addRequestHeader("Accept-Encoding", "gzip");
  if (shouldCompressRequestBody()) addRequestHeader("Content-Encoding", "gzip");
  updatePartialDownloadSize();
  // For example, if 4096 bytes are already on disk, the header is "bytes=4096-" and the server is
  // asked for the rest from that offset.
  if (partialDownloadSize_ > 0) {
    addRequestHeader("Range", platform::format("bytes=%llu-", partialDownloadSize_.load()));
  }
}

platform::HTTPReadStreamRef WireHTTPRequest::createReadStream() {
  auto& files = platform::FileManager::defaultManager();
  const std::string bodyPath = postBodyFilePath();
  // The body is streamed from disk only when that is asked for and the file exists. Otherwise the
  // in-memory body below is used.
  if (shouldStreamPostDataFromDisk() && !bodyPath.empty() && files.fileExistsAtPath(bodyPath)) {
    // The compressed file is read only if it still exists; otherwise the uncompressed file is
    // streamed.
    const bool useCompressed =
        !compressedPostBodyFilePath_.empty() && files.fileExistsAtPath(compressedPostBodyFilePath_);
    postBodyReadStream_ =
        WireInputStream::inputStreamWithFileAtPath(useCompressed ? compressedPostBodyFilePath_ : bodyPath, self());
    return platform::HTTPReadStream::createForStreamedHTTPRequest(request_, postBodyReadStream_);
  }
  auto body = postBody();
  if (body && !body->empty()) {
    // The compressed copy is used only when compression is on and buildPostBody produced it.
    const bool useCompressed = shouldCompressRequestBody() && compressedPostBody_;
    postBodyReadStream_ = WireInputStream::inputStreamWithData(useCompressed ? *compressedPostBody_ : *body, self());
    return platform::HTTPReadStream::createForStreamedHTTPRequest(request_, postBodyReadStream_);
  }
  // With no body, any earlier body stream is dropped, and a read stream without a body is made.
  postBodyReadStream_.reset();
  return platform::HTTPReadStream::createForHTTPRequest(request_);
}

}  // namespace talvenor
