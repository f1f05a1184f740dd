// WireHTTPRequest: bodies that go to a file, and compressed bodies. The
// bytes are written to a temporary file (appended to when a resumed
// download's server answers the range asked for) and moved, or inflated,
// to the destination when the stream ends. A compressed body is inflated
// either as it arrives (into memory, to the receiver, or into a second
// temporary file) or at the end; either way no more than
// maximumInflatedResponseLength bytes come out of it.
#include "net/WireDataDecompressor.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"

namespace talvenor {

namespace {

std::string newTemporaryPath() {
  return platform::stringByAppendingPathComponent(platform::temporaryDirectory(), platform::globallyUniqueString());
}

void writeAll(platform::OutputStream& stream, const platform::Data& bytes) {
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const long written = stream.write(next, left);
    if (written <= 0) break;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Replaces whatever is at `destination` with the file at `source`; the
// engine's file error when that fails.
platform::ErrorRef moveIntoPlace(const std::string& source, const std::string& destination) {
  auto& files = platform::FileManager::defaultManager();
  platform::ErrorRef systemError;
  if (files.fileExistsAtPath(destination) && !files.removeItemAtPath(destination, &systemError)) {
    return wireFileError(platform::format(wire_messages::kFileDeleteFormat, destination), systemError);
  }
  if (!files.moveItemAtPath(source, destination, &systemError)) {
    return wireFileError(platform::format(wire_messages::kFileMoveFormat, source, destination), systemError);
  }
  return nullptr;
}

}  // namespace

bool WireHTTPRequest::isResponseCompressed() const {
  auto headers = responseHeaders();
  if (!headers) return false;
  return headers->objectForKey("Content-Encoding").stringValue().find("gzip") != std::string::npos;
}

platform::ErrorRef WireHTTPRequest::inflateResponseDataOnce() const {
  std::lock_guard lock(inflatedResponseMutex_);
  auto raw = rawResponseData();
  // The body is inflated again only when a new attempt or the cache gave
  // the request another one.
  if (haveInflatedResponse_ && inflatedFrom_ == raw && inflatedFromLength_ == (raw ? raw->size() : 0)) {
    return inflationError_;
  }
  haveInflatedResponse_ = true;
  inflatedFrom_ = raw;
  inflatedFromLength_ = raw ? raw->size() : 0;
  inflatedResponseData_.reset();
  inflationError_.reset();
  if (!raw) return nullptr;
  auto inflated = WireDataDecompressor::uncompressData(*raw, &inflationError_, maximumInflatedResponseLength_);
  if (inflated) inflatedResponseData_ = std::make_shared<platform::Data>(std::move(*inflated));
  return inflationError_;
}

std::shared_ptr<platform::Data> WireHTTPRequest::responseData() const {
  auto raw = rawResponseData();
  if (!raw || !isResponseCompressed() || !shouldWaitToInflateCompressedResponses()) return raw;
  inflateResponseDataOnce();
  std::lock_guard lock(inflatedResponseMutex_);
  return inflatedResponseData_;
}

std::optional<std::string> WireHTTPRequest::responseString() const {
  auto data = responseData();
  if (!data || data->empty()) return std::nullopt;
  const auto encoding = platform::encodingFromNumber(responseEncoding());
  return platform::stringWithData(*data, encoding.value_or(platform::Encoding::ISOLatin1));
}

bool WireHTTPRequest::inflateArrivingChunk(platform::Data& chunk) {
  if (!dataDecompressor_) {
    dataDecompressor_ = WireDataDecompressor::decompressor();
    dataDecompressor_->setOutputLimit(maximumInflatedResponseLength_);
  }
  platform::ErrorRef inflateError;
  auto inflated = dataDecompressor_->uncompressBytes(chunk.data(), chunk.size(), &inflateError);
  if (inflateError) {
    failWithError(inflateError);
    return false;
  }
  chunk = inflated ? std::move(*inflated) : platform::Data();
  return true;
}

void WireHTTPRequest::writeToDownloadFile(const platform::Data& chunk, const platform::Data* inflated) {
  if (!fileDownloadOutputStream_) {
    bool append = false;
    if (temporaryFileDownloadPath().empty()) {
      setTemporaryFileDownloadPath(newTemporaryPath());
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
    if (inflated) {
      if (temporaryUncompressedDataDownloadPath().empty()) setTemporaryUncompressedDataDownloadPath(newTemporaryPath());
      inflatedFileDownloadOutputStream_ =
          platform::OutputStream::outputStreamToFileAtPath(temporaryUncompressedDataDownloadPath(), append);
      inflatedFileDownloadOutputStream_->open();
    }
  }
  writeAll(*fileDownloadOutputStream_, chunk);
  if (inflated && inflatedFileDownloadOutputStream_) writeAll(*inflatedFileDownloadOutputStream_, *inflated);
}

platform::ErrorRef WireHTTPRequest::finishDownloadFile() {
  if (!fileDownloadOutputStream_) return nullptr;
  const bool inflatedAsItArrived = inflatedFileDownloadOutputStream_ != nullptr;
  fileDownloadOutputStream_->close();
  fileDownloadOutputStream_.reset();
  if (inflatedFileDownloadOutputStream_) {
    inflatedFileDownloadOutputStream_->close();
    inflatedFileDownloadOutputStream_.reset();
  }
  if (needsRedirect_ && shouldRedirect() && allowResumeForFileDownloads()) return nullptr;

  const std::string temporary = temporaryFileDownloadPath();
  const std::string destination = downloadDestinationPath();
  if (!isResponseCompressed()) {
    platform::ErrorRef moveError = moveIntoPlace(temporary, destination);
    if (!moveError) setTemporaryFileDownloadPath("");
    return moveError;
  }
  platform::ErrorRef fileError;
  if (inflatedAsItArrived) {
    fileError = moveIntoPlace(temporaryUncompressedDataDownloadPath(), destination);
    if (!fileError) setTemporaryUncompressedDataDownloadPath("");
  } else if (!WireDataDecompressor::uncompressDataFromFile(temporary, destination, &fileError,
                                                           maximumInflatedResponseLength_)) {
    // Half an inflated file is no download.
    removeFileAtPath(destination, nullptr);
  }
  removeTemporaryFile(temporary, [this] { setTemporaryFileDownloadPath(""); }, false);
  return fileError;
}

}  // namespace talvenor
