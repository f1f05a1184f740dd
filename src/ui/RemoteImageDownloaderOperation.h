// One image download: a concurrent operation that, on the operation
// queue's worker thread, runs a URL connection for its request and spins
// that thread's run loop until the connection ends. It collects the body,
// decodes it with the image-format functions when it is complete and, with
// the progressive option, decodes and reports partial images while it
// arrives. Every ending is reported through the completed block with
// finished set: the image and its bytes, or an error (the HTTP status as
// the code for statuses of 400 and above, "Downloaded image has 0 pixels"
// for a body that is no image, a -1001 time-out when the run loop ends
// first, or the connection's own error). A body is never kept beyond the
// largest encoded image the decoder takes: a longer reply ends the load
// there with the "0 pixels" error, whose failure reason names the cap.
//
// Notifications: "RemoteImageDownloadStartNotification" (the operation as
// object) once the connection has started; "RemoteImageDownloadStopNotification"
// when it ends (the operation as object when cancelled, none otherwise).
//
// Thread safety: start() runs on a worker thread; cancel() may be called
// from any thread and is carried over to the operation's thread once it
// runs. Progress and final results are reported on the operation's thread,
// partial images on the main thread (the operation's thread waits).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/operation.h"
#include "platform/foundation/thread.h"
#include "platform/net/url_connection.h"
#include "platform/net/url_request.h"
#include "platform/ui/image.h"
#include "ui/RemoteImageDownloaderOptions.h"
#include "ui/RemoteImageOperation.h"

namespace talvenor {

inline constexpr const char* kRemoteImageDownloadStartNotification = "RemoteImageDownloadStartNotification";
inline constexpr const char* kRemoteImageDownloadStopNotification = "RemoteImageDownloadStopNotification";
inline constexpr const char* kRemoteImageZeroPixelsDescription = "Downloaded image has 0 pixels";

// How a picture is turned, in the platform's numbering.
using RemoteImageOrientation = platform::ImageOrientation;

class RemoteImageDownloaderOperation final : public platform::Operation,
                                             public RemoteImageOperation,
                                             public platform::URLConnectionDelegate {
 public:
  static std::shared_ptr<RemoteImageDownloaderOperation> initWithRequest(
      platform::URLRequest request, unsigned options, RemoteImageDownloaderProgressBlock progress,
      RemoteImageDownloaderCompletedBlock completed, RemoteImageNoParamsBlock cancelled);
  ~RemoteImageDownloaderOperation() override;

  std::string className() const override { return "RemoteImageDownloaderOperation"; }

  // A cancelled operation finishes at once; otherwise the connection runs
  // on the calling thread's run loop until it ends.
  void start() override;
  // Stops the download and runs the cancel block (once); no result follows.
  void cancel() override;
  bool isConcurrent() const override { return true; }
  bool isExecuting() const override { return executing_; }
  bool isFinished() const override { return finished_; }

  const platform::URLRequest& request() const { return request_; }
  unsigned options() const { return options_; }
  // The pixel size learned from the first partial decode (0 until then).
  unsigned long width() const { return width_; }
  unsigned long height() const { return height_; }
  RemoteImageOrientation orientation() const { return orientation_; }
  // Whether the reply may have come from the URL cache: true until the
  // connection offers a network response for caching.
  bool responseFromCached() const { return responseFromCached_; }
  long long expectedSize() const { return expectedSize_; }

  // The image file's orientation value (1 to 8) in the platform's numbering.
  static RemoteImageOrientation orientationFromPropertyValue(int value);
  std::shared_ptr<platform::Image> scaledImageForKey(const std::string& key,
                                                     const std::shared_ptr<platform::Image>& image) const;

  // ---- URL connection delegate (on the operation's thread) ----
  void connectionDidReceiveResponse(platform::URLConnection& connection,
                                    const platform::URLResponseRef& response) override;
  void connectionDidReceiveData(platform::URLConnection& connection, const platform::Data& data) override;
  void connectionDidFinishLoading(platform::URLConnection& connection) override;
  void connectionDidFailWithError(platform::URLConnection& connection, const platform::ErrorRef& error) override;
  platform::CachedURLResponseRef connectionWillCacheResponse(platform::URLConnection& connection,
                                                             const platform::CachedURLResponseRef& proposed) override;
  std::optional<bool> connectionCanAuthenticateAgainstProtectionSpace(
      platform::URLConnection& connection, const platform::URLProtectionSpace& space) override;
  bool connectionDidReceiveAuthenticationChallenge(platform::URLConnection& connection,
                                                   const platform::URLAuthenticationChallenge& challenge) override;

 private:
  RemoteImageDownloaderOperation(platform::URLRequest request, unsigned options,
                                 RemoteImageDownloaderProgressBlock progress,
                                 RemoteImageDownloaderCompletedBlock completed, RemoteImageNoParamsBlock cancelled);

  std::shared_ptr<RemoteImageDownloaderOperation> self();
  void setExecuting(bool on);
  void setFinished(bool on);
  // Cancels on the operation's thread and stops its loop if it was running.
  void cancelInternalAndStop();
  void cancelInternal();
  // Finished, not executing, blocks and buffers dropped.
  void done();
  void reset();
  void reportPartialImage();
  void postStop(bool withObject);
  platform::ErrorRef tooLargeError() const;
  void beginBackgroundTask();
  void endBackgroundTask();
  std::string requestKey() const;

  std::recursive_mutex mutex_;  // held by start and cancel, and around the blocks and buffers
  const platform::URLRequest request_;
  const unsigned options_;
  // Written on the operation's thread, readable from any.
  std::atomic<unsigned long> width_{0};   // pixels
  std::atomic<unsigned long> height_{0};  // pixels
  std::atomic<RemoteImageOrientation> orientation_{RemoteImageOrientation::Up};
  std::atomic<bool> responseFromCached_{true};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  RemoteImageDownloaderProgressBlock progressBlock_;
  RemoteImageDownloaderCompletedBlock completedBlock_;
  RemoteImageNoParamsBlock cancelBlock_;
  std::atomic<long long> expectedSize_{0};  // bytes; 0 when unknown
  platform::Data imageData_;
  std::shared_ptr<platform::URLConnection> connection_;
  std::shared_ptr<platform::Thread> thread_;
  std::shared_ptr<unsigned long> backgroundTaskId_;  // shared with the main thread, which owns tasks
};

}  // namespace talvenor
