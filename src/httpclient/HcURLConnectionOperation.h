// One URL request run as an asynchronous, cancellable, pausable operation.
// Every connection of every operation runs on the one "HcNetworking"
// thread, whose run loop never returns; queue threads only hand work over.
// The response body streams into an output stream (memory by default);
// start and finish are announced on the main queue with
// "com.corvelane.networking.operation.start" and ".finish", progress
// blocks run on the main queue, and the completion block runs on the
// completion queue (main by default) inside the completion group.
//
// States: paused (-1), ready (1), executing (2), finished (3). Only the
// changes of the state table happen; others are ignored. Each change is
// announced through the operation's key-value notices ("isPaused",
// "isReady", "isExecuting", "isFinished") under the recursive lock.
//
// Thread safety: every public member may be called from any thread; state
// changes and the body fields are guarded by a recursive lock. Connection
// callbacks run on the network thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "httpclient/HcSecurityPolicy.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/stream.h"
#include "platform/foundation/thread.h"
#include "platform/net/url_connection.h"
#include "platform/net/url_credential.h"
#include "platform/ui/application.h"

namespace talvenor {

inline constexpr std::string_view HcNetworkingOperationDidStartNotification =
    "com.corvelane.networking.operation.start";
inline constexpr std::string_view HcNetworkingOperationDidFinishNotification =
    "com.corvelane.networking.operation.finish";

class HcURLConnectionOperation : public platform::Operation,
                                 public platform::URLConnectionDelegate,
                                 public platform::Archivable {
 public:
  enum State : long { Paused = -1, Ready = 1, Executing = 2, Finished = 3 };

  using ProgressBlock = std::function<void(unsigned long bytes, long long totalBytes, long long totalBytesExpected)>;
  using ChallengeBlock =
      std::function<void(platform::URLConnection& connection, const platform::URLAuthenticationChallenge& challenge)>;
  using CacheResponseBlock = std::function<platform::CachedURLResponseRef(
      platform::URLConnection& connection, const platform::CachedURLResponseRef& proposed)>;
  using RedirectBlock = std::function<std::optional<platform::URLRequest>(
      platform::URLConnection& connection, const platform::URLRequest& request,
      const platform::URLResponseRef& redirectResponse)>;
  using BatchProgressBlock = std::function<void(std::size_t finished, std::size_t total)>;
  using BatchCompletionBlock =
      std::function<void(const std::vector<std::shared_ptr<HcURLConnectionOperation>>& operations)>;

  // initWithRequest: ready, default policy, credential storage on.
  static std::shared_ptr<HcURLConnectionOperation> operationWithRequest(platform::URLRequest request);
  ~HcURLConnectionOperation() override;

  // The thread every connection runs on (made on first use).
  static std::shared_ptr<platform::Thread> networkRequestThread();

  // Whether a change of state is allowed; the table of the class comment.
  static bool stateTransitionIsValid(long from, long to, bool isCancelled);
  // "isPaused", "isReady", "isExecuting", "isFinished", else "state".
  static std::string keyPathFromOperationState(long state);

  // ---- Configuration and results ----
  const platform::URLRequest& request() const { return request_; }
  platform::URLResponseRef response() const;
  // Virtual: the HTTP operation answers its serialization error first.
  virtual platform::ErrorRef error() const;
  std::optional<platform::Data> responseData() const;
  void setResponseData(std::optional<platform::Data> data);
  // The body decoded in responseStringEncoding; nullopt until both
  // response and body exist, or when the body does not decode.
  std::optional<std::string> responseString();
  // The encoding the response names, or UTF-8 (4) when it names none or
  // one unknown here; 0 before a response.
  std::uint32_t responseStringEncoding();
  long long totalBytesRead() const { return totalBytesRead_; }  // main thread

  // Where the body goes; a stream to memory when none was set.
  std::shared_ptr<platform::OutputStream> outputStream();
  // Closes the current stream when it is replaced.
  void setOutputStream(std::shared_ptr<platform::OutputStream> stream);

  bool shouldUseCredentialStorage() const { return shouldUseCredentialStorage_; }
  void setShouldUseCredentialStorage(bool on) { shouldUseCredentialStorage_ = on; }
  platform::URLCredentialRef credential() const;
  void setCredential(platform::URLCredentialRef credential);
  std::shared_ptr<HcSecurityPolicy> securityPolicy() const;
  void setSecurityPolicy(std::shared_ptr<HcSecurityPolicy> policy);
  std::set<platform::RunLoopMode> runLoopModes() const;
  void setRunLoopModes(std::set<platform::RunLoopMode> modes);

  // nullptr: the main queue / the shared completion group.
  std::shared_ptr<platform::DispatchQueue> completionQueue() const;
  void setCompletionQueue(std::shared_ptr<platform::DispatchQueue> queue);
  std::shared_ptr<platform::DispatchGroup> completionGroup() const;
  void setCompletionGroup(std::shared_ptr<platform::DispatchGroup> group);
  platform::DictionaryRef userInfo() const;
  void setUserInfo(platform::DictionaryRef userInfo);

  void setUploadProgressBlock(ProgressBlock block);
  void setDownloadProgressBlock(ProgressBlock block);
  void setWillSendRequestForAuthenticationChallengeBlock(ChallengeBlock block);
  void setCacheResponseBlock(CacheResponseBlock block);
  void setRedirectResponseBlock(RedirectBlock block);

  // Wraps `block` to run on the completion queue inside the completion
  // group once the operation finished; nullptr clears it.
  void setCompletionBlock(std::function<void()> block);
  // Begins a background task held until the operation goes; when the
  // platform expires it, `handler` runs and the operation is cancelled.
  void setShouldExecuteAsBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  platform::BackgroundTaskIdentifier backgroundTaskIdentifier() const;

  // ---- Operation ----
  long state() const { return state_; }
  bool isReady() const override;
  bool isExecuting() const override { return state_ == Executing; }
  bool isFinished() const override { return state_ == Finished; }
  bool isPaused() const { return state_ == Paused; }
  bool isConcurrent() const override { return true; }
  // start() only queues the connection's start on the network thread.
  bool startsWithoutBlocking() const override { return true; }
  void start() override;
  void cancel() override;
  virtual void pause();
  void resume();

  // "<Class: 0x…, state: isReady, cancelled: NO request: …, response: …>"
  std::string description() const override;
  std::string className() const override { return "HcURLConnectionOperation"; }

  // A fresh operation of the same request with the same blocks, completion
  // queue and group; no state, results, credential or completion block.
  virtual std::shared_ptr<HcURLConnectionOperation> copy() const;

  // Coding: "request", "state" (ready for a paused or executing
  // operation), "response", "error", "responseData", "totalBytesRead".
  // Encoding pauses the operation first. A decoded operation starts from
  // the request and takes the stored state through the state table (so it
  // stays ready).
  static bool supportsSecureCoding() { return true; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  // Registers the operation's archive class and what it holds (once).
  static void registerArchiveClasses();
  // Class names a decoder of operations allows.
  static std::set<std::string, std::less<>> archiveClassNames();

  // The operations followed by one that, once all have finished and run
  // their completion blocks, calls `completion` on the main queue;
  // `progress` runs after each one's completion block. The caller
  // enqueues all of them.
  static std::vector<std::shared_ptr<platform::Operation>> batchOfRequestOperations(
      const std::vector<std::shared_ptr<HcURLConnectionOperation>>& operations, BatchProgressBlock progress,
      BatchCompletionBlock completion);

  // ---- URL connection delegate (network thread) ----
  void connectionWillSendRequestForAuthenticationChallenge(
      platform::URLConnection& connection, const platform::URLAuthenticationChallenge& challenge) override;
  bool connectionShouldUseCredentialStorage(platform::URLConnection&) override { return shouldUseCredentialStorage_; }
  std::optional<platform::URLRequest> connectionWillSendRequest(platform::URLConnection& connection,
                                                                const platform::URLRequest& request,
                                                                const platform::URLResponseRef& redirect) override;
  void connectionDidSendBodyData(platform::URLConnection&, long long bytesWritten, long long totalBytesWritten,
                                 long long totalBytesExpectedToWrite) override;
  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) override;
  void connectionDidReceiveData(platform::URLConnection& connection, const platform::Data& data) override;
  platform::CachedURLResponseRef connectionWillCacheResponse(platform::URLConnection& connection,
                                                             const platform::CachedURLResponseRef& proposed) override;
  void connectionDidFinishLoading(platform::URLConnection&) override;
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) override;

 protected:
  explicit HcURLConnectionOperation(platform::URLRequest request);
  // Changes the state when the table allows it, announcing both key names.
  void setState(long state);
  // Sets finished and announces it (once).
  void finish();
  // Queues `work` on the network thread in the operation's modes.
  void performOnNetworkThread(void (HcURLConnectionOperation::*work)());
  // Copies the blocks, completion queue and group into a fresh operation.
  void copyConfigurationInto(HcURLConnectionOperation& fresh) const;
  std::recursive_mutex& lock() const { return lock_; }
  void setRequest(platform::URLRequest request);
  // Called on the network thread once a reply arrived and the output
  // stream is open, before any of its body is written: an error refuses
  // the reply and fails the load with it. The base takes every reply.
  virtual platform::ErrorRef prepareOutputForResponse(platform::OutputStream& stream,
                                                      const platform::URLResponseRef& response);
  // Empties the output stream for a body that starts again from its first
  // byte, and counts the bytes read from 0 again; false when the stream
  // cannot start again.
  bool restartOutput(platform::OutputStream& stream);

 private:
  void operationDidStart();
  void cancelConnection();
  // Stores the error, closes the stream and finishes (the connection's
  // failure and every failure of our own).
  void failWithError(const platform::ErrorRef& error);
  // Whether `connection` is the one the operation loads through now.
  bool isCurrentConnection(const platform::URLConnection& connection) const;
  std::shared_ptr<HcURLConnectionOperation> self();

  mutable std::recursive_mutex lock_;  // "com.corvelane.networking.operation.lock"
  std::atomic<long> state_{Ready};
  platform::URLRequest request_;
  platform::URLResponseRef response_;
  platform::ErrorRef error_;
  std::optional<platform::Data> responseData_;
  std::optional<std::string> responseString_;
  std::uint32_t responseStringEncoding_ = 0;
  std::shared_ptr<platform::OutputStream> outputStream_;
  std::shared_ptr<platform::URLConnection> connection_;
  std::atomic<bool> shouldUseCredentialStorage_{true};
  platform::URLCredentialRef credential_;
  std::shared_ptr<HcSecurityPolicy> securityPolicy_;
  std::set<platform::RunLoopMode> runLoopModes_;
  std::shared_ptr<platform::DispatchQueue> completionQueue_;
  std::shared_ptr<platform::DispatchGroup> completionGroup_;
  platform::DictionaryRef userInfo_;
  platform::BackgroundTaskIdentifier backgroundTaskIdentifier_ = platform::kBackgroundTaskInvalid;
  ProgressBlock uploadProgress_;
  ProgressBlock downloadProgress_;
  ChallengeBlock authenticationChallenge_;
  CacheResponseBlock cacheResponse_;
  RedirectBlock redirectResponse_;
  long long totalBytesRead_ = 0;  // changed on the main queue only
};

}  // namespace talvenor
