// WireFormDataRequest: filling the form, copying, and choosing the body
// layout. The two body builders are in WireFormDataRequestBody.cpp.
#include "net/WireFormDataRequest.h"

#include "net/WireHTTPRequestErrors.h"
#include "net/WireMimeTypes.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_path.h"

namespace talvenor {

namespace {

// The "%@" placeholder takes the path of the missing file or folder when addFile fails the
// request.
constexpr std::string_view kNoFileFormat = "No file exists at %@";
// Used as the file name for bytes added through addData or setData when no name is given.
constexpr std::string_view kDefaultDataFileName = "file";
constexpr std::string_view kDefaultDataContentType = "application/octet-stream";

}  // namespace

// Only the base request's state is set up here; both lists stay nullopt until the first value or
// file is added.
WireFormDataRequest::WireFormDataRequest(std::optional<platform::URL> url) : WireHTTPRequest(std::move(url)) {}

// The constructor is protected, so the request is built with new inside the class instead of
// through make_shared, which could not reach it.
std::shared_ptr<WireFormDataRequest> WireFormDataRequest::requestWithURL(std::optional<platform::URL> url) {
  return std::shared_ptr<WireFormDataRequest>(new WireFormDataRequest(std::move(url)));
}

// Lets the plain request's code that makes a fresh request of the same class get a
// WireFormDataRequest with an empty form.
std::shared_ptr<WireHTTPRequest> WireFormDataRequest::makeRequestOfSameClass(std::optional<platform::URL> url) const {
  return requestWithURL(std::move(url));
}

std::shared_ptr<WireHTTPRequest> WireFormDataRequest::copyWithZone() const {
  // The base copy is made first and then cast back down; the cast holds because
  // makeRequestOfSameClass gives this class.
  auto copy = std::static_pointer_cast<WireFormDataRequest>(WireHTTPRequest::copyWithZone());
  {
    // The copy gets its own lists; the entries themselves are shared.
    std::scoped_lock lock(listsMutex_, copy->listsMutex_);
    copy->postData_ = postData_;
    copy->fileData_ = fileData_;
  }
  copy->setPostFormat(postFormat());
  copy->setStringEncoding(stringEncoding());
  copy->setRequestMethod(requestMethod());
  return copy;
}

// ---- Values ----

void WireFormDataRequest::addPostValue(const platform::Value& value, const std::string& key) {
  // The entry is built before the lock is taken, so only the append itself runs under listsMutex_.
  auto entry = std::make_shared<const ValueEntry>(ValueEntry{key, value.description()});
  std::lock_guard lock(listsMutex_);
  if (!postData_) postData_.emplace();
  postData_->push_back(std::move(entry));
}

void WireFormDataRequest::setPostValue(const platform::Value& value, const std::string& key) {
  {
    std::lock_guard lock(listsMutex_);
    // Every entry with the key goes, so values {a=1, a=2, b=3} with setPostValue(9, "a") end as
    // {b=3, a=9}; the new entry goes to the end, not into the old place.
    if (postData_) std::erase_if(*postData_, [&key](const auto& entry) { return entry->key == key; });
  }
  addPostValue(value, key);
}

std::optional<WireFormDataRequest::ValueList> WireFormDataRequest::postData() const {
  std::lock_guard lock(listsMutex_);
  // Returns a copy of the list of shared entries, so callers can read it without holding the lock.
  return postData_;
}

// ---- Files ----

void WireFormDataRequest::appendFileEntry(std::shared_ptr<const FileEntry> entry) {
  std::lock_guard lock(listsMutex_);
  if (!fileData_) fileData_.emplace();
  fileData_->push_back(std::move(entry));
}

void WireFormDataRequest::removeFileEntries(const std::string& key) {
  std::lock_guard lock(listsMutex_);
  // With no file list yet nothing happens, so setFile and setData on an empty form only append.
  if (fileData_) std::erase_if(*fileData_, [&key](const auto& entry) { return entry->key == key; });
}

std::optional<WireFormDataRequest::FileList> WireFormDataRequest::fileData() const {
  std::lock_guard lock(listsMutex_);
  return fileData_;
}

void WireFormDataRequest::addFile(const std::string& path, const std::string& key) {
  addFile(path, std::nullopt, std::nullopt, key);
}

void WireFormDataRequest::addFile(const std::string& path, const std::optional<std::string>& fileName,
                                  const std::optional<std::string>& contentType, const std::string& key) {
  {
    // Create the list first so a failed file still leaves the form a
    // multipart one.
    std::lock_guard lock(listsMutex_);
    // Once this has run, fileData() is no longer nullopt, even if the path below turns out to be
    // missing.
    if (!fileData_) fileData_.emplace();
  }
  bool isDirectory = false;
  if (!platform::FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) || isDirectory) {
    // The failure does not return early: the entry below is still built and appended.
    failWithError(wireError(WireInternalErrorWhileBuildingRequestType, platform::format(kNoFileFormat, path)));
  }
  FileEntry entry;
  entry.path = path;
  // A path such as "/tmp/photo.png" with no name given gives the file name "photo.png".
  entry.fileName = fileName.value_or(platform::lastPathComponent(path));
  // With no type given and no MIME type found for the path, the part's content type is the empty
  // string.
  entry.contentType = contentType ? *contentType : mimeTypeForFileAtPath(path).value_or(std::string());
  entry.key = key;
  appendFileEntry(std::make_shared<const FileEntry>(std::move(entry)));
}

void WireFormDataRequest::setFile(const std::string& path, const std::string& key) {
  setFile(path, std::nullopt, std::nullopt, key);
}

void WireFormDataRequest::setFile(const std::string& path, const std::optional<std::string>& fileName,
                                  const std::optional<std::string>& contentType, const std::string& key) {
  removeFileEntries(key);
  addFile(path, fileName, contentType, key);
}

void WireFormDataRequest::addData(const platform::Data& data, const std::string& key) {
  addData(data, std::string(kDefaultDataFileName), std::nullopt, key);
}

void WireFormDataRequest::addData(const platform::Data& data, const std::optional<std::string>& fileName,
                                  const std::optional<std::string>& contentType, const std::string& key) {
  FileEntry entry;
  entry.data = data;
  entry.fileName = fileName.value_or(std::string(kDefaultDataFileName));
  entry.contentType = contentType.value_or(std::string(kDefaultDataContentType));
  entry.key = key;
  appendFileEntry(std::make_shared<const FileEntry>(std::move(entry)));
}

void WireFormDataRequest::setData(const platform::Data& data, const std::string& key) {
  setData(data, std::string(kDefaultDataFileName), std::nullopt, key);
}

void WireFormDataRequest::setData(const platform::Data& data, const std::optional<std::string>& fileName,
                                  const std::optional<std::string>& contentType, const std::string& key) {
  removeFileEntries(key);
  addData(data, fileName, contentType, key);
}

// ---- Choosing the body ----

void WireFormDataRequest::buildPostBody() {
  // The body is built only once, so a second call (for example from a queue sizing the request and
  // then from the engine) does not append headers or body twice.
  if (haveBuiltPostBody()) return;
  const auto values = postData();
  const auto files = fileData();
  // A request with no values and no files added is left entirely to the plain request's body
  // handling.
  if (!values && !files) {
    WireHTTPRequest::buildPostBody();
    return;
  }
  // Any file part, on disk or in memory, makes the body go through the disk stream.
  if (files && !files->empty()) setShouldStreamPostDataFromDisk(true);
  // URL-encoded is the default, but that builder itself switches to multipart when file parts are
  // present.
  if (postFormat() == kURLEncodedPostFormat) {
    buildURLEncodedPostBody();
  } else {
    buildMultipartFormDataPostBody();
  }
  // The builders' appends are finished, so the body's write stream is closed before handing over
  // to the plain request's build step.
  closePostBodyWriteStream();
  WireHTTPRequest::buildPostBody();
}

}  // namespace talvenor
