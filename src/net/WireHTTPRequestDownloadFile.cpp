// WireHTTPRequest: bodies that go to a file. The bytes are written to a
// temporary file (appended to when a resumed download's server answers the
// range asked for) and moved, or inflated, to the destination when the
// stream ends. Also the body as the caller reads it, inflated when it came
// compressed.
#include "net/WireDataDecompressor.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"

namespace talvenor {

bool WireHTTPRequest::isResponseCompressed() const {
  auto headers = responseHeaders();
  if (!headers) return false;
  return headers->objectForKey("Content-Encoding").stringValue().find("gzip") != std::string::npos;
}

std::shared_ptr<platform::Data> WireHTTPRequest::responseData() const {
  auto raw = rawResponseData();
  if (raw && isResponseCompressed() && shouldWaitToInflateCompressedResponses()) {
    auto inflated = WireDataDecompressor::uncompressData(*raw, nullptr);
    if (!inflated) return nullptr;
    return std::make_shared<platform::Data>(std::move(*inflated));
  }
  return raw;
}

std::optional<std::string> WireHTTPRequest::responseString() const {
  auto data = responseData();
  if (!data || data->empty()) return std::nullopt;
  const auto encoding = platform::encodingFromNumber(responseEncoding());
  return platform::stringWithData(*data, encoding.value_or(platform::Encoding::ISOLatin1));
}

void WireHTTPRequest::writeToDownloadFile(const platform::Data& chunk) {
  if (!fileDownloadOutputStream_) {
    bool append = false;
    if (temporaryFileDownloadPath().empty()) {
      setTemporaryFileDownloadPath(platform::stringByAppendingPathComponent(platform::temporaryDirectory(),
                                                                            platform::globallyUniqueString()));
    } else if (allowResumeForFileDownloads()) {
      auto sent = requestHeaders();
      auto received = responseHeaders();
      const bool askedForRange = sent && sent->containsKey("Range");
      const bool gotRange = received && received->containsKey("Content-Range");
      if (askedForRange && gotRange) {
        append = true;
      } else if (partialDownloadSize_ > 0) {
        // The server sent the whole body again: start the file anew and
        // take the part already counted back out of the progress.
        incrementDownloadSizeBy(-static_cast<std::int64_t>(partialDownloadSize_.load()));
        partialDownloadSize_ = 0;
      }
    }
    fileDownloadOutputStream_ = platform::OutputStream::outputStreamToFileAtPath(temporaryFileDownloadPath(), append);
    fileDownloadOutputStream_->open();
  }
  const std::uint8_t* bytes = chunk.data();
  std::size_t left = chunk.size();
  while (left > 0) {
    const long written = fileDownloadOutputStream_->write(bytes, left);
    if (written <= 0) break;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

platform::ErrorRef WireHTTPRequest::finishDownloadFile() {
  if (!fileDownloadOutputStream_) return nullptr;
  fileDownloadOutputStream_->close();
  fileDownloadOutputStream_.reset();
  if (needsRedirect_ && shouldRedirect() && allowResumeForFileDownloads()) return nullptr;

  auto& files = platform::FileManager::defaultManager();
  const std::string temporary = temporaryFileDownloadPath();
  const std::string destination = downloadDestinationPath();
  platform::ErrorRef fileError;
  if (isResponseCompressed()) {
    platform::ErrorRef inflateError;
    if (!WireDataDecompressor::uncompressDataFromFile(temporary, destination, &inflateError)) fileError = inflateError;
    files.removeItemAtPath(temporary);
    setTemporaryFileDownloadPath("");
    return fileError;
  }
  platform::ErrorRef systemError;
  if (files.fileExistsAtPath(destination) && !files.removeItemAtPath(destination, &systemError)) {
    return wireFileError(platform::format(wire_messages::kFileDeleteFormat, destination), systemError);
  }
  if (!files.moveItemAtPath(temporary, destination, &systemError)) {
    return wireFileError(platform::format(wire_messages::kFileMoveFormat, temporary, destination), systemError);
  }
  setTemporaryFileDownloadPath("");
  return nullptr;
}

}  // namespace talvenor
