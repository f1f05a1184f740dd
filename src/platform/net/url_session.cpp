/*
 * Runs URL session tasks: each session owns a loader thread whose run loop carries all connection
 * work, and a delegate queue on which the delegate and completion handlers are called. makeTask
 * registers a task, and resume() posts to the loader, which creates a SessionTaskLoader as the
 * URLConnection's delegate and starts the connection. The loader turns connection events into
 * delegate calls queued with post, blocks on the delegate's answer where the exchange needs it
 * (redirects, responses), and writes download bodies to temporary files. complete() ends a task
 * exactly once, reports it, removes it from the session and checks whether an invalidated session
 * can now report invalidation. Task state changes are made under the task's lock and told to
 * observers afterwards, in order, from outside the lock.
 */
#include "platform/net/url_session.h"

#include <sys/stat.h>

#include <atomic>
#include <future>
#include <mutex>

#include "platform/foundation/collections.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_session_task_private.h"
#include "platform/security/bytes.h"
#include "platform/security/random.h"

namespace talvenor::platform {

struct URLSession::Private {
  // Guards delegate, nextIdentifier, tasks, invalidated and invalidationReported, but not the
  // loader fields.
  std::mutex mutex;
  std::shared_ptr<URLSessionDelegate> delegate;  // kept until invalidated
  unsigned long nextIdentifier = 1;
  // Completed tasks are erased in complete() and becomeDownload(), so an empty list means no task
  // is outstanding.
  std::vector<URLSessionTaskRef> tasks;  // made and not completed
  // Set by finishTasksAndInvalidate and invalidateAndCancel; after that, makeTask returns nullptr.
  // invalidationReported keeps the invalidation report to a single delivery.
  bool invalidated = false;
  bool invalidationReported = false;

  std::shared_ptr<Thread> loader;
  // Shared with the thread's lambda, so the flag outlives this struct if the thread lasts longer
  // than the session.
  std::shared_ptr<std::atomic<bool>> loaderStop = std::make_shared<std::atomic<bool>>(false);
  // Ready once the loader thread has left its loop; the destructor waits on it.
  std::shared_future<void> loaderExited;

  // Runs fn on the loader thread.
  void onLoader(std::function<void()> fn) {
    // Posts into the default mode, the only mode the loader loop runs, so fn runs after work
    // posted before it.
    loader->runLoop()->perform(std::move(fn), {kDefaultRunLoopMode});
  }

  // Once an invalidated session has no task left: tell the delegate, let
  // it go, and stop the loader thread.
  static void reportInvalidationIfDone(const std::shared_ptr<URLSession>& session);
};

namespace {

// Changes a task's state under its lock and queues the change for the
// observers there are now. Callers decide on the state and change it in one
// step, so that a completion on the loader thread cannot come in between and
// be undone. True when the state changed.
// REQUIRES: d.mutex is held.
bool changeStateLocked(URLSessionTask::Private& d, URLSessionTaskState state) {
  // A change to the current state queues nothing, so observers never hear a change whose from and
  // to are the same.
  if (d.state == state) return false;
  URLSessionTask::Private::UntoldChange change{d.state, state, {}};
  // Observers are copied now: one added after this change does not hear it, and one removed
  // afterwards still does.
  for (const auto& [token, observer] : d.observers) change.observers.push_back(observer);
  d.untoldChanges.push_back(std::move(change));
  d.state = state;
  return true;
}

// Tells the observers the task's untold changes, oldest first. Observers
// are called without the lock, as one may call back into the task, so two
// threads that change the state one after the other could otherwise tell
// in the other order. Only one thread tells at a time: a thread that finds
// another telling leaves its change to that one, which tells it right after
// the earlier ones. So every observer hears each change once, in the order
// the changes were made; a change an observer's own call makes is told once
// that observer returns.
// REQUIRES: d.mutex is not held.
void tellObservers(URLSessionTask& task, URLSessionTask::Private& d) {
  for (;;) {
    URLSessionTask::Private::UntoldChange change;
    {
      std::lock_guard lock(d.mutex);
      // When another thread is telling, that thread's loop picks up this change once it finishes
      // the earlier ones.
      if (d.tellingObservers || d.untoldChanges.empty()) return;
      d.tellingObservers = true;
      change = std::move(d.untoldChanges.front());
      d.untoldChanges.pop_front();
    }
    // Clears the flag even if an observer throws; otherwise no later change would ever be told.
    struct DoneTelling {
      URLSessionTask::Private& d;
      ~DoneTelling() {
        std::lock_guard lock(d.mutex);
        d.tellingObservers = false;
      }
    } done{d};
    for (const auto& observer : change.observers) observer(task, change.from, change.to);
  }
}

void setState(URLSessionTask& task, URLSessionTask::Private& d, URLSessionTaskState state) {
  {
    std::lock_guard lock(d.mutex);
    changeStateLocked(d, state);
  }
  tellObservers(task, d);
}

std::string temporaryDownloadPath() {
  // 8 random bytes give 16 upper-case hex digits. The prefix is the one readResumeData requires of
  // resume file names.
  return temporaryDirectory() + "/CFNetworkDownload_" + hexString(randomBytes(8), HexCase::Upper) + ".tmp";
}

}  // namespace

// Carries one task's connection events to the session's delegate queue.
class SessionTaskLoader final : public URLConnectionDelegate {
 public:
  // Holds the session and task only weakly, so a live connection keeps neither alive. Each event
  // first checks that they still exist.
  SessionTaskLoader(std::weak_ptr<URLSession> session, std::weak_ptr<URLSessionTask> task, URLSessionTask::Private* d)
      : session_(std::move(session)), task_(std::move(task)), d_(d) {}

  void connectionWillSendRequestForAuthenticationChallenge(URLConnection&,
                                                           const URLAuthenticationChallenge& challenge) override {
    auto session = session_.lock();
    auto task = task_.lock();
    auto delegate = session ? session->delegate() : nullptr;
    auto sender = challenge.sender();
    // Without a session, task or sender, the challenge is left unanswered.
    if (!session || !task || !sender) return;
    if (!delegate) {
      // With no delegate, the sender's default handling answers at once on the loader thread.
      sender->performDefaultHandling(challenge);
      return;
    }
    // Answers are carried back to the loader thread, where the connection and its sender run,
    // whichever thread the delegate calls completion on.
    auto loaderPost = [session](std::function<void()> fn) { session->d_->onLoader(std::move(fn)); };
    URLSessionDelegate::ChallengeCompletion completion =
        [loaderPost, sender, challenge](URLSessionAuthChallengeDisposition disposition, URLCredentialRef credential) {
          loaderPost([sender, challenge, disposition, credential] {
            switch (disposition) {
              case URLSessionAuthChallengeDisposition::UseCredential:
                sender->useCredential(credential, challenge);
                break;
              case URLSessionAuthChallengeDisposition::PerformDefaultHandling:
                sender->performDefaultHandling(challenge);
                break;
              case URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge:
                sender->cancelAuthenticationChallenge(challenge);
                break;
              case URLSessionAuthChallengeDisposition::RejectProtectionSpace:
                sender->rejectProtectionSpaceAndContinue(challenge);
                break;
            }
          });
        };
    // A server-trust challenge goes to the session-level method, and every other challenge goes to
    // the task-level one.
    bool serverTrust = challenge.protectionSpace().authenticationMethod() == NSURLAuthenticationMethodServerTrust;
    session->delegateQueue()->addOperationWithBlock([session, task, delegate, challenge, completion, serverTrust] {
      if (serverTrust) {
        delegate->URLSessionDidReceiveChallenge(*session, challenge, completion);
      } else {
        delegate->URLSessionTaskDidReceiveChallenge(*session, *task, challenge, completion);
      }
    });
  }

  bool connectionShouldUseCredentialStorage(URLConnection&) override {
    auto session = session_.lock();
    // Once the session is gone, credential storage is not used.
    return session && session->configuration().URLCredentialStorageEnabled;
  }

  std::optional<URLRequest> connectionWillSendRequest(URLConnection&, const URLRequest& request,
                                                      const URLResponseRef& redirectResponse) override {
    auto session = session_.lock();
    auto task = task_.lock();
    // A task that no longer exists answers nullopt, so the connection does not send the request.
    if (!task) return std::nullopt;
    auto delegate = session ? session->delegate() : nullptr;
    // Without a delegate that implements the redirect method, the proposed request is sent
    // unchanged.
    std::optional<URLRequest> answer = request;
    if (session && task && delegate &&
        delegate->respondsToMethod(URLSessionDelegateMethod::TaskWillPerformHTTPRedirection)) {
      // The loader waits for the delegate's decision, as the exchange
      // cannot go on without it.
      auto decision = std::make_shared<std::promise<std::optional<URLRequest>>>();
      auto future = decision->get_future();
      session->delegateQueue()->addOperationWithBlock([session, task, delegate, redirectResponse, request, decision] {
        // The once_flag turns a second call of the callback into a no-op; a second set_value on
        // the promise would throw.
        auto once = std::make_shared<std::once_flag>();
        delegate->URLSessionTaskWillPerformHTTPRedirection(
            *session, *task, redirectResponse, request, [decision, once](std::optional<URLRequest> chosen) {
              std::call_once(*once, [&] { decision->set_value(std::move(chosen)); });
            });
      });
      // Blocks the loader thread until the delegate calls back on its queue; the delegate queue
      // must therefore never wait on the loader.
      answer = future.get();
    }
    if (answer) {
      std::lock_guard lock(d_->mutex);
      // The request actually being sent becomes the task's current one, which url() and the error
      // URLs use. A nullopt answer keeps the previous one.
      d_->current = *answer;
    }
    return answer;
  }

  void connectionDidSendBodyData(URLConnection&, long long bytesWritten, long long totalBytesWritten,
                                 long long totalExpected) override {
    auto task = task_.lock();
    if (!task) return;
    {
      std::lock_guard lock(d_->mutex);
      d_->sent = totalBytesWritten;
      // A negative total means unknown and keeps the earlier figure, such as the file size set
      // when an upload task was made.
      if (totalExpected >= 0) d_->expectedToSend = totalExpected;
    }
    post([=](URLSession& session, URLSessionTask& task, URLSessionDelegate& delegate) {
      delegate.URLSessionTaskDidSendBodyData(session, task, bytesWritten, totalBytesWritten, totalExpected);
    });
  }

  void connectionDidReceiveResponse(URLConnection& connection, const URLResponseRef& response) override {
    if (task_.expired()) return;
    {
      std::lock_guard lock(d_->mutex);
      // Stored before any branching, so complete() reports this response whatever the delegate
      // decides.
      d_->response = response;
      d_->expectedToReceive = response->expectedContentLength();
    }
    auto session = session_.lock();
    auto task = task_.lock();
    // resumeOffset is non-negative only for a download made from resume data that has not yet seen
    // its response; continueDownload sets it back to -1.
    if (task && task->kind() == URLSessionTask::Kind::Download && d_->resumeOffset >= 0) {
      continueDownload(response);
      return;
    }
    auto delegate = session ? session->delegate() : nullptr;
    // Download tasks, tasks with a completion handler and delegates without the response method go
    // on loading, as if allowed.
    if (!session || !task || !delegate || task->kind() == URLSessionTask::Kind::Download || d_->dataCompletion ||
        !delegate->respondsToMethod(URLSessionDelegateMethod::DataTaskDidReceiveResponse)) {
      return;
    }
    auto decision = std::make_shared<std::promise<URLSessionResponseDisposition>>();
    auto future = decision->get_future();
    session->delegateQueue()->addOperationWithBlock([session, task, delegate, response, decision] {
      auto once = std::make_shared<std::once_flag>();
      delegate->URLSessionDataTaskDidReceiveResponse(
          *session, static_cast<URLSessionDataTask&>(*task), response,
          [decision, once](URLSessionResponseDisposition disposition) {
            std::call_once(*once, [&] { decision->set_value(disposition); });
          });
    });
    // The loader thread waits here for the delegate's disposition, so no body data arrives before
    // the decision.
    const URLSessionResponseDisposition disposition = future.get();
    if (disposition == URLSessionResponseDisposition::Cancel) {
      connection.cancel();
      // Cancel stops the connection first, so no further events reach this loader before
      // complete().
      complete(makeURLError(NSURLErrorCancelled, url()));
    } else if (disposition == URLSessionResponseDisposition::BecomeDownload) {
      becomeDownload(session, task, delegate, response);
    }
  }

  void connectionDidReceiveData(URLConnection& connection, const Data& data) override {
    auto task = task_.lock();
    if (!task) return;
    if (task->state() == URLSessionTaskState::Suspended) {
      // suspend() reaches the loader later than bytes may: hold them, and
      // stop the connection's events until resume().
      bool first = d_->heldWhileSuspended.empty();
      d_->heldWhileSuspended.insert(d_->heldWhileSuspended.end(), data.begin(), data.end());
      if (first) connection.unscheduleFromRunLoop(RunLoop::current(), kDefaultRunLoopMode);
      return;
    }
    long long total;
    long long expected;
    {
      // The counters are updated under the lock because other threads read progress while the
      // loader writes it.
      std::lock_guard lock(d_->mutex);
      d_->received += static_cast<long long>(data.size());
      total = d_->received;
      expected = d_->expectedToReceive;
    }
    if (task->kind() == URLSessionTask::Kind::Download) {
      // The temporary file is opened on the first bytes, so a download that receives no data
      // creates its file in complete().
      if (!d_->file) {
        d_->filePath = temporaryDownloadPath();
        d_->file = std::fopen(d_->filePath.c_str(), "wb");
      }
      // An unopened file or a short write fails the task with a cannot-create-file error and
      // cancels the connection.
      if (!d_->file || std::fwrite(data.data(), 1, data.size(), d_->file) != data.size()) {
        failNow(makeURLError(NSURLErrorCannotCreateFile, url()));
        return;
      }
      long long written = static_cast<long long>(data.size());
      // written is this chunk's size, and total already includes it, together with any resume
      // offset.
      post([=](URLSession& session, URLSessionTask& t, URLSessionDelegate& delegate) {
        delegate.URLSessionDownloadTaskDidWriteData(session, static_cast<URLSessionDownloadTask&>(t), written, total,
                                                    expected);
      });
      return;
    }
    if (d_->dataCompletion) {
      // With a completion handler, bytes are collected for one delivery at the end instead of
      // being posted to the delegate.
      d_->collected.insert(d_->collected.end(), data.begin(), data.end());
      return;
    }
    post([data](URLSession& session, URLSessionTask& t, URLSessionDelegate& delegate) {
      delegate.URLSessionDataTaskDidReceiveData(session, static_cast<URLSessionDataTask&>(t), data);
    });
  }

  CachedURLResponseRef connectionWillCacheResponse(URLConnection&, const CachedURLResponseRef& proposed) override {
    auto task = task_.lock();
    auto session = session_.lock();
    auto delegate = session ? session->delegate() : nullptr;
    if (task && task->kind() != URLSessionTask::Kind::Download && !d_->dataCompletion && delegate &&
        delegate->respondsToMethod(URLSessionDelegateMethod::DataTaskWillCacheResponse)) {
      // The delegate hears of the proposed response on its queue, but the connection gets proposed
      // back at once; the reply callback passed does nothing.
      post([proposed](URLSession& session, URLSessionTask& t, URLSessionDelegate& delegate) {
        delegate.URLSessionDataTaskWillCacheResponse(session, static_cast<URLSessionDataTask&>(t), proposed,
                                                     [](CachedURLResponseRef) {});
      });
    }
    return proposed;
  }

  void connectionDidFinishLoading(URLConnection&) override { complete(nullptr); }
  void connectionDidFailWithError(URLConnection&, const ErrorRef& error) override { complete(error); }

  // Ends the task with the error (nullptr: success) and reports it.
  void complete(ErrorRef error) {
    // finished keeps this to one run per task, so a later cancel, failure or finish after
    // completion does nothing.
    if (task_.expired() || d_->finished) return;
    d_->finished = true;
    auto session = session_.lock();
    auto task = task_.lock();
    if (!session || !task) return;
    if (d_->file) {
      std::fclose(d_->file);
      d_->file = nullptr;
    }
    // A successful download always reports a file, even for an empty body.
    if (task->kind() == URLSessionTask::Kind::Download && !error && d_->filePath.empty()) {
      // An empty body still gives a file.
      d_->filePath = temporaryDownloadPath();
      if (std::FILE* empty = std::fopen(d_->filePath.c_str(), "wb")) std::fclose(empty);
    }
    URLResponseRef response;
    {
      std::lock_guard lock(d_->mutex);
      d_->error = error;
      response = d_->response;
    }
    // A failure reports no location, and any partial file is deleted right away.
    std::string path = error ? std::string() : d_->filePath;
    if (error && !d_->filePath.empty()) std::remove(d_->filePath.c_str());  // a failed download leaves no file
    // Cleared so that no later path, such as cancelKeepingResumeData, deletes the file the report
    // is about to hand out.
    d_->filePath.clear();  // the report below owns the file now
    Data collected = std::move(d_->collected);
    auto dataCompletion = d_->dataCompletion;
    auto downloadCompletion = d_->downloadCompletion;
    auto delegate = session->delegate();
    URLSession::Private* sessionPrivate = session->d_.get();
    // The task reads as completed by the time anyone hears of it.
    setState(*task, *d_, URLSessionTaskState::Completed);
    session->delegateQueue()->addOperationWithBlock([session, task, delegate, error, response, path, collected,
                                                     dataCompletion, downloadCompletion] {
      std::optional<URL> location;
      if (!path.empty()) location = URL::fileURLWithPath(path);
      if (task->kind() == URLSessionTask::Kind::Download) {
        if (downloadCompletion) {
          downloadCompletion(location, response, error);
        } else if (delegate && location) {
          delegate->URLSessionDownloadTaskDidFinishDownloadingToURL(
              *session, static_cast<URLSessionDownloadTask&>(*task), *location);
        }
        // The file is deleted once the handler or delegate returns, so it must be moved or read
        // during that call.
        if (!path.empty()) std::remove(path.c_str());
      } else if (dataCompletion) {
        // A data or upload task with a handler gets empty Data on error, even if bytes were
        // collected.
        dataCompletion(error ? Data() : collected, response, error);
      }
      // The completion delegate method is called only for tasks made without a completion handler.
      if (delegate && !dataCompletion && !downloadCompletion) {
        delegate->URLSessionTaskDidCompleteWithError(*session, *task, error);
      }
    });
    d_->connection.reset();
    {
      std::lock_guard lock(sessionPrivate->mutex);
      // Removal happens after the report is queued, so getTasks may not list the task even before
      // its report has run.
      std::erase(sessionPrivate->tasks, task);
    }
    // Called after every completion, so the last task to finish in an invalidated session triggers
    // the report.
    URLSession::Private::reportInvalidationIfDone(session);
  }

  // A download continued from resume data goes on in its partial file
  // when the server sends the rest (206) and starts over otherwise.
  void continueDownload(const URLResponseRef& response) {
    const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get());
    // Any other status, or a non-HTTP response, deletes the partial file and starts over from
    // zero.
    const bool rest = http && http->statusCode() == 206;
    long long offset = 0;
    if (rest) {
      d_->file = std::fopen(d_->resumeFilePath.c_str(), "ab");
      if (!d_->file) {
        failNow(makeURLError(NSURLErrorCannotOpenFile, url()));
        return;
      }
      d_->filePath = d_->resumeFilePath;
      offset = d_->resumeOffset;
    } else {
      std::remove(d_->resumeFilePath.c_str());
    }
    d_->resumeFilePath.clear();
    d_->resumeOffset = -1;
    long long expected;
    {
      std::lock_guard lock(d_->mutex);
      d_->received = offset;
      // The new response's length covers only the rest: with 1000 bytes kept and a Content-Length
      // of 500, received becomes 1000 and expected 1500. An unknown length stays -1.
      if (d_->expectedToReceive >= 0) d_->expectedToReceive += offset;
      expected = d_->expectedToReceive;
    }
    // Posted in both cases; a download that starts over hears offset 0.
    post([offset, expected](URLSession& session, URLSessionTask& t, URLSessionDelegate& delegate) {
      delegate.URLSessionDownloadTaskDidResumeAtOffset(session, static_cast<URLSessionDownloadTask&>(t), offset,
                                                       expected);
    });
  }

  // The rest of a data task's load continues as a new download task,
  // which takes over the connection; the data task ends without a report.
  void becomeDownload(const std::shared_ptr<URLSession>& session, const std::shared_ptr<URLSessionTask>& dataTask,
                      const std::shared_ptr<URLSessionDelegate>& delegate, const URLResponseRef& response) {
    // makeTask applies the session's defaults to the current request again and refuses once the
    // session is invalidated, which fails the data task as cancelled.
    auto download = session->makeTask<URLSessionDownloadTask>(URLSessionTask::Kind::Download, dataTask->currentRequest());
    if (!download) {
      failNow(makeURLError(NSURLErrorCancelled, url()));
      return;
    }
    URLSessionTask::Private& next = *download->d_;
    {
      std::lock_guard lock(next.mutex);
      next.response = response;
      next.expectedToReceive = response->expectedContentLength();
      // The new task counts as started and running without resume(), since the connection is
      // already under way.
      next.started = true;
    }
    setState(*download, next, URLSessionTaskState::Running);
    // The connection and this loader move across while d_ still points at the data task's state.
    next.connection = std::move(d_->connection);
    next.connectionDelegate = std::move(d_->connectionDelegate);
    // Marked finished so that no later complete() reports the data task.
    d_->finished = true;
    setState(*dataTask, *d_, URLSessionTaskState::Completed);
    {
      std::lock_guard lock(session->d_->mutex);
      std::erase(session->d_->tasks, dataTask);
    }
    task_ = download;
    // From here on, this loader's events update the download task; its first bytes open a new
    // temporary file.
    d_ = &next;
    session->delegateQueue()->addOperationWithBlock([session, delegate, dataTask, download] {
      delegate->URLSessionDataTaskDidBecomeDownloadTask(*session, static_cast<URLSessionDataTask&>(*dataTask),
                                                        *download);
    });
  }

  // Cancels a download, keeping its partial file for the resume data.
  std::optional<Data> cancelKeepingResumeData() {
    std::optional<Data> resumeData;
    if (d_->connection) d_->connection->cancel();
    if (d_->file) {
      std::fclose(d_->file);
      d_->file = nullptr;
    }
    URLResponseRef response;
    long long received;
    {
      std::lock_guard lock(d_->mutex);
      response = d_->response;
      received = d_->received;
    }
    // Resume data needs both a partial file and a response; otherwise none is made, and complete()
    // deletes any file.
    if (!d_->filePath.empty() && response) {
      auto info = Dictionary::make({{"NSURLSessionDownloadURL", Value(url())},
                                    {"NSURLSessionResumeBytesReceived", Value(received)},
                                    {"NSURLSessionResumeInfoTempFileName", Value(lastPathComponent(d_->filePath))}});
      const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get());
      // The entity tag, when present, lets the resumed request send If-Range.
      if (auto tag = http ? http->valueForHTTPHeaderField("ETag") : std::nullopt) {
        info->setObject(Value(*tag), "NSURLSessionResumeEntityTag");
      }
      resumeData = PropertyListSerialization::dataWithPropertyList(Value(info), PropertyListFormat::Binary);
      // When serialization fails, filePath stays set and complete() deletes the file.
      if (resumeData) d_->filePath.clear();  // the resume data keeps the file
    }
    complete(makeURLError(NSURLErrorCancelled, url()));
    return resumeData;
  }

  void failNow(ErrorRef error) {
    if (task_.expired()) return;
    // Cancels the connection first so that it sends no more events after the task completes.
    if (d_->connection) d_->connection->cancel();
    complete(std::move(error));
  }

 private:
  std::string url() const {
    // Empty once the task is gone, and likewise when the current request has no URL.
    if (task_.expired()) return {};
    std::lock_guard lock(d_->mutex);
    return d_->current.url() ? d_->current.url()->absoluteString() : std::string();
  }

  void post(std::function<void(URLSession&, URLSessionTask&, URLSessionDelegate&)> fn) {
    auto session = session_.lock();
    auto task = task_.lock();
    auto delegate = session ? session->delegate() : nullptr;
    // Events are dropped once the session, task or delegate is gone. The block holds strong
    // references until it runs.
    if (!session || !task || !delegate) return;
    session->delegateQueue()->addOperationWithBlock([session, task, delegate, fn] { fn(*session, *task, *delegate); });
  }

  std::weak_ptr<URLSession> session_;
  std::weak_ptr<URLSessionTask> task_;
  URLSessionTask::Private* d_;  // owned by the task, which outlives its loads
};


void URLSession::Private::reportInvalidationIfDone(const std::shared_ptr<URLSession>& session) {
  Private& d = *session->d_;
  std::shared_ptr<URLSessionDelegate> delegate;
  {
    std::lock_guard lock(d.mutex);
    // Reports only for an invalidated session with no outstanding task, and only once;
    // finishTasksAndInvalidate, invalidateAndCancel and complete() each call this, so whichever
    // comes last reports.
    if (!d.invalidated || d.invalidationReported || !d.tasks.empty()) return;
    d.invalidationReported = true;
    // Moved out under the lock, so the session drops the delegate and delegate() returns nullptr
    // from now on.
    delegate = std::move(d.delegate);
  }
  // The loader stops even when there is no delegate to tell.
  d.loaderStop->store(true);
  d.loader->runLoop()->stop();
  if (delegate) {
    session->delegateQueue()->addOperationWithBlock(
        [session, delegate] { delegate->URLSessionDidBecomeInvalidWithError(*session, nullptr); });
  }
}

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<OperationQueue> delegateQueue)
    : configuration_(std::move(configuration)), delegateQueue_(std::move(delegateQueue)), d_(std::make_shared<Private>()) {
  if (!delegateQueue_) {
    delegateQueue_ = OperationQueue::create();
    // A queue made here runs one operation at a time, so delegate calls arrive one by one in the
    // order they were queued.
    delegateQueue_->setMaxConcurrentOperationCount(1);
  }
  d_->delegate = std::move(delegate);
  auto stop = d_->loaderStop;
  auto exited = std::make_shared<std::promise<void>>();
  d_->loaderExited = exited->get_future().share();
  // The thread's lambda captures only the stop flag and the promise, never the session, so the
  // thread does not keep the session alive.
  d_->loader = Thread::detachNewThread("URLSessionLoader", [stop, exited] {
    auto loop = RunLoop::current();
    // A source that never fires keeps the loop waiting for work.
    auto keepAlive = RunLoopSource::create();
    loop->addSource(keepAlive, kDefaultRunLoopMode);
    while (!stop->load()) loop->runMode(kDefaultRunLoopMode, Date::distantFuture());
    keepAlive->invalidate();
    exited->set_value();
  });
}

URLSession::~URLSession() {
  d_->loaderStop->store(true);
  d_->loader->runLoop()->stop();
  // The loader only waits for the delegate while it holds the session, so
  // by now it is free to leave; see it gone unless this is that thread.
  if (Thread::current() != d_->loader) d_->loaderExited.wait();
}

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(URLSessionConfiguration configuration,
                                                                 std::shared_ptr<URLSessionDelegate> delegate,
                                                                 std::shared_ptr<OperationQueue> delegateQueue) {
  // Sessions live in a shared_ptr because tasks and loaders keep weak references to them.
  return std::shared_ptr<URLSession>(
      new URLSession(std::move(configuration), std::move(delegate), std::move(delegateQueue)));
}

std::shared_ptr<URLSession> URLSession::sharedSession() {
  // Allocated and never freed, so the shared session outlives static destruction and its loader
  // thread runs for the whole process.
  static std::shared_ptr<URLSession>* shared =
      new std::shared_ptr<URLSession>(sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration()));
  return *shared;
}

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
  std::lock_guard lock(d_->mutex);
  return d_->delegate;
}

template <typename Task>
std::shared_ptr<Task> URLSession::makeTask(URLSessionTask::Kind kind, URLRequest request) {
  // The session's settings fill what the request leaves open.
  for (const auto& [name, value] : configuration_.HTTPAdditionalHeaders) {
    // Additional headers fill only fields the request lacks, compared without regard to case, so
    // the request's own values win.
    if (!request.valueForHTTPHeaderField(name)) request.setValue(value, name);
  }
  // The configuration can only turn cookie handling off; it never turns it on for a request.
  if (!configuration_.HTTPShouldSetCookies) request.setHTTPShouldHandleCookies(false);
  // A request still at the 60-second default takes the session's timeout, including one set to 60
  // explicitly.
  if (request.timeoutInterval() == URLRequest::kDefaultTimeoutInterval) {
    request.setTimeoutInterval(configuration_.timeoutIntervalForRequest);
  }
  std::lock_guard lock(d_->mutex);
  // The session's lock is taken only after the request is edited; after invalidation, no task is
  // made.
  if (d_->invalidated) return nullptr;
  std::shared_ptr<Task> task(new Task(kind, d_->nextIdentifier++, std::move(request), self()));
  d_->tasks.push_back(task);
  return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(const URLRequest& request,
                                                                    DataCompletion completion) {
  auto task = makeTask<URLSessionDataTask>(URLSessionTask::Kind::Data, request);
  // With a completion handler, the delegate's response, data and cache-response calls are skipped
  // for this task.
  if (task) task->d_->dataCompletion = std::move(completion);
  return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithURL(const URL& url, DataCompletion completion) {
  return dataTaskWithRequest(URLRequest(url), std::move(completion));
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequestFromFile(const URLRequest& request,
                                                                                const std::string& path,
                                                                                DataCompletion completion) {
  struct stat info {};
  // A path that cannot be stat'ed gives nullptr without making a task; the expected size is the
  // file's size at this moment.
  if (::stat(path.c_str(), &info) != 0) return nullptr;
  URLRequest upload = request;
  upload.setHTTPBodyStream(HTTPBodyStream::fromFile(path));
  auto task = makeTask<URLSessionUploadTask>(URLSessionTask::Kind::Upload, upload);
  if (task) {
    task->d_->dataCompletion = std::move(completion);
    task->d_->expectedToSend = static_cast<long long>(info.st_size);
  }
  return task;
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequestFromData(const URLRequest& request, Data body,
                                                                                DataCompletion completion) {
  URLRequest upload = request;
  // Measured before the body is moved into the request.
  long long size = static_cast<long long>(body.size());
  upload.setHTTPBody(std::move(body));
  auto task = makeTask<URLSessionUploadTask>(URLSessionTask::Kind::Upload, upload);
  if (task) {
    task->d_->dataCompletion = std::move(completion);
    task->d_->expectedToSend = size;
  }
  return task;
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithStreamedRequest(const URLRequest& request) {
  auto task = makeTask<URLSessionUploadTask>(URLSessionTask::Kind::Upload, request);
  if (task && request.HTTPBodyStream()) {
    // The expected size is set only when the stream reports a length.
    if (auto length = request.HTTPBodyStream()->length()) task->d_->expectedToSend = static_cast<long long>(*length);
  }
  return task;
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithRequest(const URLRequest& request,
                                                                            DownloadCompletion completion) {
  auto task = makeTask<URLSessionDownloadTask>(URLSessionTask::Kind::Download, request);
  if (task) task->d_->downloadCompletion = std::move(completion);
  return task;
}

namespace {

// The partial download resume data names, when the data is sound: a
// download file of this session layer in the temporary folder (never a
// path of the data's choosing) whose length is the byte count recorded.
struct ResumePoint {
  URL url;
  long long offset = 0;
  std::string filePath;
  std::optional<std::string> entityTag;
};

std::optional<ResumePoint> readResumeData(const Data& resumeData) {
  auto info = PropertyListSerialization::propertyListWithData(resumeData, PropertyListMutability::Immutable)
                  .asDictionary();
  if (!info) return std::nullopt;
  auto url = URL::URLWithString(info->stringForKey("NSURLSessionDownloadURL"));
  const std::string name = info->stringForKey("NSURLSessionResumeInfoTempFileName");
  const long long offset = info->objectForKey("NSURLSessionResumeBytesReceived").longLongValue();
  // Rejected when the URL does not parse, the count is not positive, or the name lacks the
  // download prefix or contains '/', so the path always stays inside the temporary folder.
  if (!url || offset <= 0 || !name.starts_with("CFNetworkDownload_") || name.find('/') != std::string::npos) {
    return std::nullopt;
  }
  ResumePoint point{*url, offset, temporaryDirectory() + "/" + name, std::nullopt};
  struct stat file {};
  // The file must exist, be a regular file and be exactly the recorded size: a count of 4096 needs
  // a 4096-byte file.
  if (::stat(point.filePath.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size != offset) {
    return std::nullopt;
  }
  if (const auto* tag = info->objectForKey("NSURLSessionResumeEntityTag").asString()) point.entityTag = *tag;
  return point;
}

}  // namespace

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithResumeData(const Data& resumeData,
                                                                               DownloadCompletion completion) {
  auto point = readResumeData(resumeData);
  URLRequest request;
  if (point) {
    request = URLRequest(point->url);
    // For an offset of 4096 this asks for "bytes=4096-"; with If-Range, a server whose entity has
    // changed sends the whole body and the download starts over.
    request.setValue("bytes=" + std::to_string(point->offset) + "-", "Range");
    if (point->entityTag) request.setValue(*point->entityTag, "If-Range");
  }
  // Unusable resume data still makes a task, with an empty request; once resumed, it completes
  // with the cannot-open-file error and never connects.
  auto task = makeTask<URLSessionDownloadTask>(URLSessionTask::Kind::Download, request);
  if (!task) return nullptr;
  task->d_->downloadCompletion = std::move(completion);
  if (point) {
    task->d_->resumeFilePath = point->filePath;
    task->d_->resumeOffset = point->offset;
  } else {
    task->d_->resumeError = makeURLError(NSURLErrorCannotOpenFile);
  }
  return task;
}

void URLSession::getTasksWithCompletionHandler(TasksCompletion completion) {
  std::vector<URLSessionTaskRef> data, upload, download;
  {
    // Takes a snapshot of the outstanding tasks under the lock and hands it to the completion on
    // the delegate queue.
    std::lock_guard lock(d_->mutex);
    for (const auto& task : d_->tasks) {
      switch (task->kind()) {
        case URLSessionTask::Kind::Data: data.push_back(task); break;
        case URLSessionTask::Kind::Upload: upload.push_back(task); break;
        case URLSessionTask::Kind::Download: download.push_back(task); break;
      }
    }
  }
  delegateQueue_->addOperationWithBlock([completion, data, upload, download] { completion(data, upload, download); });
}

void URLSession::finishTasksAndInvalidate() {
  {
    std::lock_guard lock(d_->mutex);
    // Running tasks go on; the report comes when the last one completes.
    d_->invalidated = true;
  }
  Private::reportInvalidationIfDone(self());
}

void URLSession::invalidateAndCancel() {
  std::vector<URLSessionTaskRef> tasks;
  {
    std::lock_guard lock(d_->mutex);
    d_->invalidated = true;
    // Tasks are copied so that cancel() runs without the session's lock, which the loader's
    // complete() takes.
    tasks = d_->tasks;
  }
  for (const auto& task : tasks) task->cancel();
  Private::reportInvalidationIfDone(self());
}

// ---- Task control ----

void URLSessionTask::tellObserversOfControl() {
  // Test hook, run after the state has changed and before any observer hears of it.
  if (beforeObserversHearForTesting_) beforeObserversHearForTesting_();
  tellObservers(*this, *d_);
}
//
// Each call looks at the state and changes it in one step under the task's
// lock: the loader thread may complete the task at any moment, and a change
// decided on a state read earlier would turn a completed task back. A call
// that finds the task completed changes nothing.

void URLSessionTask::resume() {
  auto session = d_->session.lock();
  // A task whose session is gone ignores resume, suspend and cancel.
  if (!session) return;
  if (beforeStateChangeForTesting_) beforeStateChangeForTesting_();
  bool start;
  {
    std::lock_guard lock(d_->mutex);
    // Only a suspended task resumes; a completed or canceling task stays as it is.
    if (d_->state != URLSessionTaskState::Suspended) return;
    // Only the first resume starts a connection; later ones reschedule the existing one.
    start = !d_->started;
    d_->started = true;
    changeStateLocked(*d_, URLSessionTaskState::Running);
  }
  tellObserversOfControl();
  // The posted block holds only weak references, so pending loader work keeps neither the task nor
  // the session alive.
  std::weak_ptr<URLSessionTask> weakTask = std::static_pointer_cast<URLSessionTask>(shared_from_this());
  std::weak_ptr<URLSession> weakSession = session;
  session->d_->onLoader([weakTask, weakSession, start] {
    auto task = weakTask.lock();
    auto session = weakSession.lock();
    // A task completed before this block runs, for example by cancel(), is left alone.
    if (!task || !session || task->d_->finished) return;
    Private& d = *task->d_;
    if (!start) {
      if (!d.connection) return;
      if (!d.heldWhileSuspended.empty()) {
        Data held = std::move(d.heldWhileSuspended);
        d.heldWhileSuspended.clear();
        // Held bytes go in before the connection is rescheduled, so they come ahead of any later
        // bytes.
        d.connectionDelegate->connectionDidReceiveData(*d.connection, held);
      }
      d.connection->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
      return;
    }
    auto loader = std::make_shared<SessionTaskLoader>(weakSession, weakTask, &d);
    d.connectionDelegate = loader;
    // Bad resume data fails here, on the loader thread, as the first thing the task does.
    if (d.resumeError) {
      loader->complete(d.resumeError);
      return;
    }
    d.connection = URLConnection::create(task->currentRequest(), loader, false);
    if (!d.connection) {
      loader->complete(makeURLError(NSURLErrorUnsupportedURL, task->currentRequest().url()
                                                                  ? task->currentRequest().url()->absoluteString()
                                                                  : std::string()));
      return;
    }
    // The connection is scheduled on the loader loop before start(), so all its events arrive on
    // the loader thread.
    d.connection->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    d.connection->start();
  });
}

void URLSessionTask::suspend() {
  auto session = d_->session.lock();
  if (!session) return;
  if (beforeStateChangeForTesting_) beforeStateChangeForTesting_();
  {
    std::lock_guard lock(d_->mutex);
    // Only a running task suspends; the connection is unscheduled later on the loader thread, and
    // data that arrives before then is held.
    if (d_->state != URLSessionTaskState::Running) return;
    changeStateLocked(*d_, URLSessionTaskState::Suspended);
  }
  tellObserversOfControl();
  std::weak_ptr<URLSessionTask> weakTask = std::static_pointer_cast<URLSessionTask>(shared_from_this());
  session->d_->onLoader([weakTask] {
    auto task = weakTask.lock();
    if (task && task->d_->connection) {
      task->d_->connection->unscheduleFromRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    }
  });
}

void URLSessionDownloadTask::cancelByProducingResumeData(
    std::function<void(std::optional<Data> resumeData)> completionHandler) {
  auto session = d_->session.lock();
  if (!session) return;
  // The handler, when given, is called on the delegate queue, with nullopt when the task was
  // already canceling or completed or has finished by the time the loader gets to it.
  auto deliver = [session, completionHandler](std::optional<Data> resumeData) {
    if (completionHandler) {
      session->delegateQueue()->addOperationWithBlock([completionHandler, resumeData] { completionHandler(resumeData); });
    }
  };
  if (beforeStateChangeForTesting_) beforeStateChangeForTesting_();
  {
    std::lock_guard lock(d_->mutex);
    if (d_->state == URLSessionTaskState::Canceling || d_->state == URLSessionTaskState::Completed) {
      deliver(std::nullopt);
      return;
    }
    changeStateLocked(*d_, URLSessionTaskState::Canceling);
  }
  tellObserversOfControl();
  std::weak_ptr<URLSessionTask> weakTask = std::static_pointer_cast<URLSessionTask>(shared_from_this());
  std::weak_ptr<URLSession> weakSession = session;
  session->d_->onLoader([weakTask, weakSession, deliver] {
    auto task = weakTask.lock();
    if (!task || task->d_->finished) {
      deliver(std::nullopt);
      return;
    }
    auto loader = std::dynamic_pointer_cast<SessionTaskLoader>(task->d_->connectionDelegate);
    // A download never resumed has no loader yet, so a fresh one is made; with no partial file it
    // gives no resume data and still completes the task as cancelled.
    if (!loader) loader = std::make_shared<SessionTaskLoader>(weakSession, weakTask, task->d_.get());
    deliver(loader->cancelKeepingResumeData());
  });
}

void URLSessionTask::cancel() {
  auto session = d_->session.lock();
  if (!session) return;
  if (beforeStateChangeForTesting_) beforeStateChangeForTesting_();
  std::string url;
  {
    std::lock_guard lock(d_->mutex);
    // Cancel is refused only for a task already canceling or completed; a suspended or
    // never-started task cancels too.
    if (d_->state == URLSessionTaskState::Canceling || d_->state == URLSessionTaskState::Completed) return;
    // The URL is read when cancel is decided, because the loader block may run after a redirect
    // has changed the current request.
    url = d_->current.url() ? d_->current.url()->absoluteString() : std::string();
    changeStateLocked(*d_, URLSessionTaskState::Canceling);
  }
  tellObserversOfControl();
  std::weak_ptr<URLSessionTask> weakTask = std::static_pointer_cast<URLSessionTask>(shared_from_this());
  std::weak_ptr<URLSession> weakSession = session;
  session->d_->onLoader([weakTask, weakSession, url] {
    auto task = weakTask.lock();
    if (!task || task->d_->finished) return;
    Private& d = *task->d_;
    if (d.connection) d.connection->cancel();
    auto loader = std::dynamic_pointer_cast<SessionTaskLoader>(d.connectionDelegate);
    // A task never resumed has no loader, so a fresh one completes it.
    if (!loader) loader = std::make_shared<SessionTaskLoader>(weakSession, weakTask, &d);
    loader->complete(makeURLError(NSURLErrorCancelled, url));
  });
}

}  // namespace talvenor::platform
