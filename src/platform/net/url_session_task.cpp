/*
 * Builds a task and answers its accessors: each getter locks the shared Private and returns a copy
 * of one field, so a reader on any thread gets a consistent value while the loader thread updates
 * it. State observers live in a map keyed by a growing token.
 */
#include "platform/net/url_session_task_private.h"

namespace talvenor::platform {

URLSessionTask::URLSessionTask(Kind kind, unsigned long identifier, URLRequest request,
                               std::weak_ptr<URLSession> session)
    : kind_(kind), identifier_(identifier), originalRequest_(request), d_(std::make_unique<Private>()) {
  d_->session = std::move(session);
  d_->current = std::move(request);
}

std::string URLSessionTask::className() const {
  switch (kind_) {
    case Kind::Data: return "NSURLSessionDataTask";
    case Kind::Upload: return "NSURLSessionUploadTask";
    case Kind::Download: return "NSURLSessionDownloadTask";
  }
  // The switch returns for every Kind, so this line is reached only for a value outside the enum.
  return "NSURLSessionTask";
}

// Closes a download's temporary file if it is still open and deletes the file at filePath, so a
// task destroyed mid-download leaves no temporary file; an empty filePath skips the delete.
URLSessionTask::~URLSessionTask() {
  if (d_->file) std::fclose(d_->file);
  if (!d_->filePath.empty()) std::remove(d_->filePath.c_str());
}

URLRequest URLSessionTask::currentRequest() const {
  std::lock_guard lock(d_->mutex);
  return d_->current;
}

URLResponseRef URLSessionTask::response() const {
  std::lock_guard lock(d_->mutex);
  return d_->response;
}

ErrorRef URLSessionTask::error() const {
  std::lock_guard lock(d_->mutex);
  return d_->error;
}

URLSessionTaskState URLSessionTask::state() const {
  std::lock_guard lock(d_->mutex);
  return d_->state;
}

long long URLSessionTask::countOfBytesReceived() const {
  std::lock_guard lock(d_->mutex);
  return d_->received;
}

long long URLSessionTask::countOfBytesSent() const {
  std::lock_guard lock(d_->mutex);
  return d_->sent;
}

long long URLSessionTask::countOfBytesExpectedToSend() const {
  std::lock_guard lock(d_->mutex);
  return d_->expectedToSend;
}

long long URLSessionTask::countOfBytesExpectedToReceive() const {
  std::lock_guard lock(d_->mutex);
  return d_->expectedToReceive;
}

// Tokens start at 1 and only grow, so a removed token is not handed out again and 0 never names an
// observer.
std::uint64_t URLSessionTask::addStateObserver(StateObserver observer) {
  std::lock_guard lock(d_->mutex);
  std::uint64_t token = d_->nextObserverToken++;
  d_->observers[token] = std::move(observer);
  return token;
}

// Erasing an unknown or already removed token does nothing. A change already queued in
// untoldChanges keeps its own copies of the observers, so an observer removed here may still hear
// that change.
void URLSessionTask::removeStateObserver(std::uint64_t token) {
  std::lock_guard lock(d_->mutex);
  d_->observers.erase(token);
}

}  // namespace talvenor::platform
