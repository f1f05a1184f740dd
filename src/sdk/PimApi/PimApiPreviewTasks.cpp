/*
 * Two tasks fill in the preview of a link message before handing it back for sending. The download
 * task fetches the bytes at previewImageURL and keeps them only if they decode as a picture; the
 * upload task shrinks the preview bytes to a JPEG, posts it, and stores the returned address as
 * previewImageURL. Their shared base runs one request at a time under a delayed timeout. Once a
 * request has started, a reply, a failure or the timeout all end in resendShareMessage, which
 * cancels the timeout, finishes the task and passes the message to JSPimApi.
 */
#include "sdk/PimApi/PimApiPreviewTasks.h"

#include "codec/image/image_decoding.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread.h"
#include "sdk/PimApi/JSPimApi.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/PimApiImageReduction.h"
#include "sdk/PimApi/PimApiMessage.h"

namespace talvenor {

namespace {

// The picture the bytes hold, decoded only within the remote-image limits.
std::shared_ptr<platform::Image> pictureOf(const platform::Data& bytes) {
  // Null when the bytes do not decode as a picture within those limits; callers treat null as "not
  // a picture".
  return decodeImageWithinLimits(bytes, RemoteImageHeader::read(bytes), 1);
}

}  // namespace

// ---- PimApiPreviewTask ----

std::shared_ptr<PimApiURLObject> PimApiPreviewTask::linkObject() const {
  // Null when the task holds no message or the message's object is not a link.
  return urlMsg_ ? std::dynamic_pointer_cast<PimApiURLObject>(urlMsg_->object()) : nullptr;
}

// A weak pointer, so the request does not by itself keep the task alive.
std::weak_ptr<IraveziRequestDelegate> PimApiPreviewTask::asRequestDelegate() {
  return std::static_pointer_cast<PimApiPreviewTask>(shared_from_this());
}

void PimApiPreviewTask::cancelRequest() {
  if (!request_) return;
  // The delegate is cleared before cancelling so the cancelled request has no task to call back
  // into.
  request_->setDelegate({});
  request_->cancel();
  request_.reset();
}

void PimApiPreviewTask::startRequest(std::shared_ptr<IraveziRequest> request) {
  // Any earlier request is cancelled first, so the task has at most one request in flight.
  cancelRequest();
  request_ = std::move(request);
  request_->connect();
  // The delayed call keeps the task alive until it fires or is cancelled.
  platform::RunLoop::performAfterDelay(this, kTimeoutSelector, {}, kTimeoutSeconds, [self = shared_from_this()] {
    static_cast<PimApiPreviewTask&>(*self).onTimeout();
  });
}

void PimApiPreviewTask::onTimeout() {
  auto keep = shared_from_this();
  cancelRequest();
  resendShareMessage();
}

void PimApiPreviewTask::requestDidFailWithError(IraveziRequest&, const platform::ErrorRef&) {
  auto keep = shared_from_this();
  // A failed request ends the task the same way a reply does, with the preview left as it was.
  resendShareMessage();
}

void PimApiPreviewTask::resendShareMessage() {
  auto keep = shared_from_this();
  // Stops a pending timeout so it cannot fire after the task has finished.
  platform::RunLoop::cancelPreviousPerformRequests(this, kTimeoutSelector, {});
  finishRunning();
  // Taking the message out makes any later call find no message and return before sending it
  // twice.
  std::shared_ptr<PimApiMessage> message = std::move(urlMsg_);
  urlMsg_.reset();
  if (!message || !std::dynamic_pointer_cast<PimApiURLObject>(message->object())) return;
  message->setAssociatedTask(keep);
  JSPimApi::js_sendMessageToPim(message);
}

// ---- Download ----

std::shared_ptr<PimApiTaskDownloadURLObjectPreviewData> PimApiTaskDownloadURLObjectPreviewData::initWithURLMessage(
    std::shared_ptr<PimApiMessage> message) {
  return std::make_shared<PimApiTaskDownloadURLObjectPreviewData>(std::move(message));
}

void PimApiTaskDownloadURLObjectPreviewData::main() {
  auto link = linkObject();
  if (!link || !link->previewImageURL()) {
    finishRunning();
    return;
  }
  startRequest(IraveziRequest::getRequestWithParams(nullptr, "GET", asRequestDelegate(),
                                                    link->previewImageURL()->absoluteString()));
}

void PimApiTaskDownloadURLObjectPreviewData::requestDidLoadRawResponse(IraveziRequest&, const platform::Data& data) {
  auto keep = shared_from_this();
  auto link = linkObject();
  // Bytes that do not decode leave the link's earlier preview bytes in place; the message is
  // resent either way.
  if (link && pictureOf(data)) link->setPreviewImageData(data);
  resendShareMessage();
}

// ---- Upload ----

std::shared_ptr<PimApiTaskUploadURLObjectPreviewData> PimApiTaskUploadURLObjectPreviewData::initWithURLMessage(
    std::shared_ptr<PimApiMessage> message) {
  return std::make_shared<PimApiTaskUploadURLObjectPreviewData>(std::move(message));
}

void PimApiTaskUploadURLObjectPreviewData::main() {
  auto link = linkObject();
  if (!link || !link->previewImageData()) {
    finishRunning();
    return;
  }
  auto reduced = pim_image_reduction::reducedImage(pictureOf(*link->previewImageData()), kPreviewSide, kPreviewSide);
  // A null reduced image or a failed encoding leaves jpeg empty and leads to the branch below.
  auto jpeg = reduced ? platform::ImageJPEGRepresentation(*reduced, kJPEGQuality) : std::nullopt;
  if (!jpeg) {
    // No picture to send: the share goes on without its preview.
    link->setPreviewImageData(std::nullopt);
    platform::performOnMainThread(
        [self = shared_from_this()] { static_cast<PimApiPreviewTask&>(*self).resendShareMessage(); }, false);
    return;
  }
  // The JPEG goes as the kImageParameter field of a POST to pimConnectHost followed by
  // kUploadPath.
  auto params = platform::Dictionary::make({{kImageParameter, platform::Value(std::move(*jpeg))}});
  startRequest(IraveziRequest::getRequestWithParams(params, "POST", asRequestDelegate(),
                                                    PeerHosts::current().pimConnectHost() + kUploadPath));
}

// Expects a reply shaped {"result": {"url": <string>}}; a missing level, a non-string address or
// one that URLWithString rejects leaves previewImageURL unchanged. The message is resent either
// way, still carrying its preview bytes.
void PimApiTaskUploadURLObjectPreviewData::requestDidLoad(IraveziRequest&, const platform::Value& result,
                                                          const platform::Data&) {
  auto keep = shared_from_this();
  auto link = linkObject();
  const platform::DictionaryRef reply = result.asDictionary();
  const platform::DictionaryRef uploaded = reply ? reply->objectForKey("result").asDictionary() : nullptr;
  const std::string* address = uploaded ? uploaded->objectForKey("url").asString() : nullptr;
  if (link && address) {
    if (auto url = platform::URL::URLWithString(*address)) link->setPreviewImageURL(std::move(url));
  }
  resendShareMessage();
}

}  // namespace talvenor
