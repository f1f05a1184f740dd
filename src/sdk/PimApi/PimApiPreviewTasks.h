// The tasks that complete a link share's preview before the share is sent
// again: the download fetches the picture at the link's preview URL, the
// upload sends the link's preview picture (reduced to 140 x 140, JPEG 0.8)
// to the Pim connect service to obtain a URL for it.
//
// Each waits at most 5 s (a delayed call on the run loop) and then re-sends
// the share once, with what it got or without: the message, when its
// object is still a link, is associated with the task and handed to
// JSPimApi::js_sendMessageToPim. Re-sending cancels the time-out and frees
// the running slot, so the next share can start a task at once.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "sdk/PimApi/IraveziRequest.h"
#include "sdk/PimApi/PimApiTask.h"

namespace talvenor {

class PimApiMessage;
class PimApiURLObject;

// What both preview tasks share: the message, the request, the time-out
// and the single re-send.
class PimApiPreviewTask : public PimApiTask, public IraveziRequestDelegate {
 public:
  static constexpr double kTimeoutSeconds = 5;
  static constexpr const char* kTimeoutSelector = "onTimeout";

  const std::shared_ptr<PimApiMessage>& urlMsg() const { return urlMsg_; }
  const std::shared_ptr<IraveziRequest>& request() const { return request_; }

  // Cancels the request and re-sends.
  void onTimeout();
  // Re-sends once (the message is dropped after it); cancels the time-out
  // and frees the running slot in every case.
  void resendShareMessage();

  // ---- IraveziRequestDelegate ----
  void requestDidFailWithError(IraveziRequest&, const platform::ErrorRef&) override;

 protected:
  explicit PimApiPreviewTask(std::shared_ptr<PimApiMessage> message) : urlMsg_(std::move(message)) {}
  // The message's link object; nullptr when the object is no link.
  std::shared_ptr<PimApiURLObject> linkObject() const;
  // Cancels a running request and starts `request` with the time-out.
  void startRequest(std::shared_ptr<IraveziRequest> request);
  // This task as the request's delegate.
  std::weak_ptr<IraveziRequestDelegate> asRequestDelegate();

 private:
  void cancelRequest();

  std::shared_ptr<PimApiMessage> urlMsg_;
  std::shared_ptr<IraveziRequest> request_;
};

// GET of the link's preview URL; bytes that decode as a picture become the
// link's preview.
class PimApiTaskDownloadURLObjectPreviewData final : public PimApiPreviewTask {
 public:
  static std::shared_ptr<PimApiTaskDownloadURLObjectPreviewData> initWithURLMessage(
      std::shared_ptr<PimApiMessage> message);
  explicit PimApiTaskDownloadURLObjectPreviewData(std::shared_ptr<PimApiMessage> message)
      : PimApiPreviewTask(std::move(message)) {}

  void main() override;
  void requestDidLoadRawResponse(IraveziRequest&, const platform::Data& data) override;
};

// POST of the reduced preview as "share_image" to
// "pimconnectopen/upload_share_image" of the connect host; the reply's
// "result"."url" becomes the link's preview URL.
class PimApiTaskUploadURLObjectPreviewData final : public PimApiPreviewTask {
 public:
  static constexpr const char* kUploadPath = "/pimconnectopen/upload_share_image";
  static constexpr const char* kImageParameter = "share_image";
  static constexpr int kPreviewSide = 140;
  static constexpr double kJPEGQuality = 0.8;

  static std::shared_ptr<PimApiTaskUploadURLObjectPreviewData> initWithURLMessage(
      std::shared_ptr<PimApiMessage> message);
  explicit PimApiTaskUploadURLObjectPreviewData(std::shared_ptr<PimApiMessage> message)
      : PimApiPreviewTask(std::move(message)) {}

  void main() override;
  void requestDidLoad(IraveziRequest&, const platform::Value& result, const platform::Data& data) override;
};

}  // namespace talvenor
