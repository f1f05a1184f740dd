// WireHTTPRequest: the files a request makes in tmp — the body file (and
// its compressed copy) of a body streamed from disk, and the temporary
// download files (as received, and inflated) — and their removal. Every
// end of a request removes what it made, except a resumable download's
// partial file, which the next attempt continues.
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"

namespace talvenor {

bool WireHTTPRequest::removeFileAtPath(const std::string& path, platform::ErrorRef* error) {
  auto& files = platform::FileManager::defaultManager();
  if (!files.fileExistsAtPath(path)) return true;
  platform::ErrorRef systemError;
  if (files.removeItemAtPath(path, &systemError)) return true;
  if (error) *error = wireFileError(platform::format(wire_messages::kFileDeleteFormat, path), systemError);
  return false;
}

bool WireHTTPRequest::removeTemporaryFile(const std::string& path, const std::function<void()>& clearField,
                                          bool failRequest) {
  if (path.empty()) return true;
  platform::ErrorRef removalError;
  const bool removed = removeFileAtPath(path, &removalError);
  if (!removed && failRequest) failWithError(removalError);
  clearField();
  return removed;
}

bool WireHTTPRequest::removeTemporaryDownloadFile() {
  return removeTemporaryFile(temporaryFileDownloadPath(), [this] { setTemporaryFileDownloadPath(""); }, true);
}

bool WireHTTPRequest::removeTemporaryUncompressedDownloadFile() {
  return removeTemporaryFile(temporaryUncompressedDataDownloadPath(),
                             [this] { setTemporaryUncompressedDataDownloadPath(""); }, true);
}

bool WireHTTPRequest::removeTemporaryUploadFile() {
  return removeTemporaryFile(postBodyFilePath(), [this] { setPostBodyFilePath(""); }, true);
}

bool WireHTTPRequest::removeTemporaryCompressedUploadFile() {
  return removeTemporaryFile(compressedPostBodyFilePath_, [this] { compressedPostBodyFilePath_.clear(); }, true);
}

void WireHTTPRequest::removeTemporaryUploadFiles() {
  if (!didCreateTemporaryPostDataFile_) return;
  // Quietly: this runs at the end of a request, which has its outcome.
  removeTemporaryFile(postBodyFilePath(), [this] { setPostBodyFilePath(""); }, false);
  removeTemporaryFile(compressedPostBodyFilePath_, [this] { compressedPostBodyFilePath_.clear(); }, false);
  didCreateTemporaryPostDataFile_ = false;
}

void WireHTTPRequest::closeAndRemoveDownloadFiles() {
  for (auto* stream : {&fileDownloadOutputStream_, &inflatedFileDownloadOutputStream_}) {
    if (*stream) {
      (*stream)->close();
      stream->reset();
    }
  }
  if (!allowResumeForFileDownloads()) {
    removeTemporaryFile(temporaryFileDownloadPath(), [this] { setTemporaryFileDownloadPath(""); }, false);
  }
  // Inflated bytes cannot be resumed: the inflater starts again with the
  // next attempt.
  removeTemporaryFile(temporaryUncompressedDataDownloadPath(),
                      [this] { setTemporaryUncompressedDataDownloadPath(""); }, false);
}

void WireHTTPRequest::removeTemporaryFilesAtEnd() {
  closeAndRemoveDownloadFiles();
  removeTemporaryUploadFiles();
}

}  // namespace talvenor
