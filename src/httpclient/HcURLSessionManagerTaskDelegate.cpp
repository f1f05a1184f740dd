/*
 * Gathers one task's session events and turns its completion into a handler call and a
 * notification. Progress callbacks overwrite the progress counts, body bytes build up in data_,
 * and a finished download is moved where the destination block says, with its URL kept. On
 * completion the manager, if it is still alive, supplies the serializer, queue and group;
 * otherwise the main queue and the shared group are used. A transport error goes straight to the
 * handler, while a success is first serialized on the processing queue. In both paths the
 * notification is posted on the main queue after the handler returns.
 */
#include "httpclient/HcURLSessionManagerTaskDelegate.h"

#include "httpclient/HcURLSessionManager.h"
#include "platform/foundation/archived_url.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

namespace {

using platform::Value;

// The name is copied into a std::string because the caller's string_view may not outlive the async
// block.
void postOnMain(std::string_view name, const std::shared_ptr<platform::Object>& object,
                platform::DictionaryRef userInfo) {
  platform::DispatchQueue::main()->async([name = std::string(name), object, userInfo] {
    platform::NotificationCenter::defaultCenter()->postNotificationName(name, Value(object), userInfo);
  });
}

}  // namespace

HcURLSessionManagerTaskDelegate::HcURLSessionManagerTaskDelegate(std::weak_ptr<HcURLSessionManager> manager)
    : manager_(std::move(manager)) {}

void HcURLSessionManagerTaskDelegate::didSendBodyData(long long totalBytesSent, long long totalBytesExpectedToSend) {
  // Both counts are set from absolute totals, so each report replaces the last one. For example,
  // 300/1000 followed by 700/1000 leaves 700/1000.
  progress_->setTotalUnitCount(totalBytesExpectedToSend);
  progress_->setCompletedUnitCount(totalBytesSent);
}

void HcURLSessionManagerTaskDelegate::didReceiveData(const platform::Data& data) {
  // Chunks are appended in arrival order and together form the body that is later passed to the
  // serializer.
  data_.insert(data_.end(), data.begin(), data.end());
}

void HcURLSessionManagerTaskDelegate::didWriteData(long long totalBytesWritten, long long totalBytesExpectedToWrite) {
  progress_->setTotalUnitCount(totalBytesExpectedToWrite);
  progress_->setCompletedUnitCount(totalBytesWritten);
}

void HcURLSessionManagerTaskDelegate::didResumeAtOffset(long long fileOffset, long long expectedTotalBytes) {
  progress_->setTotalUnitCount(expectedTotalBytes);
  // On resume, the completed count starts at the bytes already on disk. Resuming at 4096 of 10000
  // shows 4096/10000.
  progress_->setCompletedUnitCount(fileOffset);
}

void HcURLSessionManagerTaskDelegate::didFinishDownloadingToURL(platform::URLSession& session,
                                                                platform::URLSessionDownloadTask& task,
                                                                const platform::URL& location) {
  // Resetting first means that a missing block, or a nullopt answer, leaves no URL from an earlier
  // download. Completion then reports the response data instead of a path.
  downloadFileURL_.reset();
  if (!downloadDestination_) return;
  downloadFileURL_ = downloadDestination_(session, task, location);
  if (!downloadFileURL_) return;
  // If the move fails, only a notification is posted. downloadFileURL_ stays set to the
  // destination either way.
  moveDownloadedFile(task, location, *downloadFileURL_);
}

void HcURLSessionManagerTaskDelegate::moveDownloadedFile(platform::URLSessionDownloadTask& task,
                                                         const platform::URL& location,
                                                         const platform::URL& destination) {
  platform::ErrorRef error;
  // On success this returns early. On failure it posts synchronously on the calling thread, and
  // the user info is null when no error object came back.
  if (platform::FileManager::defaultManager().moveItemAtPath(location.path(), destination.path(), &error)) return;
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      HcURLSessionDownloadTaskDidFailToMoveFileNotification, Value(task.shared_from_this()),
      error ? error->userInfo() : nullptr);
}

void HcURLSessionManagerTaskDelegate::didCompleteWithError(platform::URLSessionTask& task,
                                                           const platform::ErrorRef& error) {
  // If the manager is gone, there is no serializer, and the fallbacks below give the main queue
  // and the shared group.
  auto manager = manager_.lock();
  auto serializer = manager ? manager->responseSerializer() : nullptr;
  auto queue = manager ? manager->completionQueue() : nullptr;
  if (!queue) queue = platform::DispatchQueue::main();
  auto group = manager ? manager->completionGroup() : nullptr;
  if (!group) group = HcURLSessionManager::sharedCompletionGroup();

  auto userInfo = platform::Dictionary::make();
  if (serializer) userInfo->setObject(Value(serializer), HcNetworkingTaskDidCompleteResponseSerializerKey);
  // The user info carries either the asset path or the raw data, never both.
  if (downloadFileURL_) {
    userInfo->setObject(platform::ArchivedURL::value(downloadFileURL_), HcNetworkingTaskDidCompleteAssetPathKey);
  } else {
    userInfo->setObject(Value(data_), HcNetworkingTaskDidCompleteResponseDataKey);
  }
  std::shared_ptr<platform::Object> taskObject = task.shared_from_this();
  const platform::URLResponseRef response = task.response();
  // Tasks, handler and user info are captured by value, so the blocks do not reach back into this
  // delegate.
  auto handler = completionHandler_;

  if (error) {
    userInfo->setObject(Value(error), HcNetworkingTaskDidCompleteErrorKey);
    group->async(queue, [handler, response, error, taskObject, userInfo] {
      if (handler) handler(response, Value(), error);
      postOnMain(HcNetworkingTaskDidCompleteNotification, taskObject, userInfo);
    });
    return;
  }
  // data_ is copied into the block, so appends made after this point cannot change what gets
  // serialized.
  HcURLSessionManager::processingQueue()->async([serializer, data = data_, downloadFileURL = downloadFileURL_,
                                                 response, handler, taskObject, userInfo, queue, group] {
    platform::ErrorRef serializationError;
    Value object;
    if (serializer) object = serializer->responseObjectForResponse(response, data, &serializationError);
    // A download's file URL replaces the serializer's object, but any serialization error is still
    // kept and reported.
    if (downloadFileURL) object = platform::ArchivedURL::value(downloadFileURL);
    if (object) userInfo->setObject(object, HcNetworkingTaskDidCompleteSerializedResponseKey);
    if (serializationError) userInfo->setObject(Value(serializationError), HcNetworkingTaskDidCompleteErrorKey);
    // The handler and the notification run in one block, so the notification always comes after
    // the handler returns.
    group->async(queue, [handler, response, object, serializationError, taskObject, userInfo] {
      if (handler) handler(response, object, serializationError);
      postOnMain(HcNetworkingTaskDidCompleteNotification, taskObject, userInfo);
    });
  });
}

}  // namespace talvenor
