/*
 * Implements the HTTP operation. setCompletionBlockWithSuccess installs a block that, when the
 * load finishes, hops to the shared concurrent processing queue. There it checks the transport
 * error, parses through responseObject, and posts exactly one caller block to the completion queue
 * inside a dispatch group. pause rewrites the request into a range request and sets
 * resumesIntoOutput_. prepareOutputForResponse then decides, from the reply, whether the output
 * stream continues, restarts or the load fails. The serializer, the cached object and its error
 * are read and written under the operation's lock.
 */
#include "httpclient/HcHTTPRequestOperation.h"

#include <mutex>

#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/net/content_range.h"
#include "platform/net/network_errors.h"

namespace talvenor {

namespace {

using platform::DispatchQueue;
using platform::ErrorRef;
using platform::Value;

// Where every HTTP operation's body is parsed.
const std::shared_ptr<DispatchQueue>& processingQueue() {
  // The function-local static is created once, on first use, with initialization the language
  // makes thread-safe.
  static const auto queue =
      DispatchQueue::create("com.corvelane.networking.http-request.processing", DispatchQueue::Kind::Concurrent);
  return queue;
}

// The group caller blocks run in unless the operation names its own.
const std::shared_ptr<platform::DispatchGroup>& sharedHTTPCompletionGroup() {
  static const auto group = platform::DispatchGroup::create();
  return group;
}

// The bytes an output stream holds: its file offset, or what it gathered
// in memory.
unsigned long long bytesHeldBy(const platform::OutputStream& stream) {
  // A file offset wins; otherwise the bytes gathered in memory; 0 when the stream has neither.
  if (auto offset = stream.fileCurrentOffset()) return static_cast<unsigned long long>(*offset);
  if (auto written = stream.dataWrittenToMemory()) return written->size();
  return 0;
}

ErrorRef resumeRefusal(long code, const std::string& failingURL, const std::string& reason) {
  auto made = platform::makeURLError(code, failingURL);
  // The made error's user info is copied and given a failure reason, then rebuilt with the same
  // domain and code.
  auto userInfo = made->userInfo()->mutableCopy();
  userInfo->setObject(Value(reason), platform::NSLocalizedFailureReasonErrorKey);
  return std::make_shared<platform::Error>(made->domain(), made->code(), userInfo->copy());
}

}  // namespace

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperation::operationWithRequest(platform::URLRequest request) {
  // A plain new is used because the constructor is protected and make_shared cannot reach it.
  return std::shared_ptr<HcHTTPRequestOperation>(new HcHTTPRequestOperation(std::move(request)));
}

HcHTTPRequestOperation::HcHTTPRequestOperation(platform::URLRequest request)
    : HcURLConnectionOperation(std::move(request)), responseSerializer_(HcHTTPResponseSerializer::serializer()) {
  registerArchiveClasses();
}

std::shared_ptr<HcHTTPRequestOperation> HcHTTPRequestOperation::selfHTTP() {
  // shared_from_this requires the operation to be owned by a shared_ptr, as operationWithRequest
  // ensures.
  return std::static_pointer_cast<HcHTTPRequestOperation>(shared_from_this());
}

platform::HTTPURLResponseRef HcHTTPRequestOperation::HTTPResponse() const {
  return std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response());
}

std::shared_ptr<HcHTTPResponseSerializer> HcHTTPRequestOperation::responseSerializer() const {
  std::lock_guard guard(lock());
  return responseSerializer_;
}

void HcHTTPRequestOperation::setResponseSerializer(std::shared_ptr<HcHTTPResponseSerializer> serializer) {
  std::lock_guard guard(lock());
  responseSerializer_ = std::move(serializer);
  responseObject_ = Value();
  responseSerializationError_ = nullptr;
}

Value HcHTTPRequestOperation::responseObject() {
  std::lock_guard guard(lock());
  // error() takes the lock again, which the recursive lock allows. Once a serialization error is
  // kept, error() returns it, so no further parse is tried.
  if (!responseObject_ && isFinished() && !error() && responseSerializer_) {
    ErrorRef serializationError;
    responseObject_ = responseSerializer_->responseObjectForResponse(response(), responseData(), &serializationError);
    if (serializationError) responseSerializationError_ = serializationError;
  }
  return responseObject_;
}

ErrorRef HcHTTPRequestOperation::responseSerializationError() const {
  std::lock_guard guard(lock());
  return responseSerializationError_;
}

ErrorRef HcHTTPRequestOperation::error() const {
  std::lock_guard guard(lock());
  if (responseSerializationError_) return responseSerializationError_;
  return HcURLConnectionOperation::error();
}

void HcHTTPRequestOperation::setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure) {
  // The block is stored on the operation itself, so only a weak capture avoids a reference cycle;
  // if the operation is gone, nothing runs.
  std::weak_ptr<HcHTTPRequestOperation> weak = selfHTTP();
  setCompletionBlock([weak, success = std::move(success), failure = std::move(failure)] {
    auto operation = weak.lock();
    if (!operation) return;
    const auto ownGroup = operation->completionGroup();
    if (ownGroup) ownGroup->enter();
    processingQueue()->async([operation, ownGroup, success, failure] {
      // The queue and group are read when the block runs, so setting them after this call still
      // takes effect.
      const auto queue = operation->completionQueue() ? operation->completionQueue() : DispatchQueue::main();
      const auto& group = ownGroup ? ownGroup : sharedHTTPCompletionGroup();
      auto fail = [&](const ErrorRef& error) {
        if (failure) group->async(queue, [operation, failure, error] { failure(operation, error); });
      };
      if (auto transportError = operation->error()) {
        fail(transportError);
      } else {
        Value object = operation->responseObject();
        // error() is checked again because responseObject may just have stored a serialization
        // error.
        if (auto serializationError = operation->error()) {
          fail(serializationError);
        } else if (success) {
          group->async(queue, [operation, success, object] { success(operation, object); });
        }
      }
      // Leaving only after the caller's block was submitted keeps the group busy throughout.
      if (ownGroup) ownGroup->leave();
    });
  });
}

unsigned long long HcHTTPRequestOperation::bytesAlreadyWritten() { return bytesHeldBy(*outputStream()); }

ErrorRef HcHTTPRequestOperation::prepareOutputForResponse(platform::OutputStream& stream,
                                                          const platform::URLResponseRef& response) {
  std::lock_guard guard(lock());
  const auto* http = dynamic_cast<const platform::HTTPURLResponse*>(response.get());
  // Only a resumed HTTP load is checked; any other reply is taken as it comes.
  if (!resumesIntoOutput_ || !http) return nullptr;
  const unsigned long long held = bytesHeldBy(stream);
  const std::string failingURL = request().url() ? request().url()->absoluteString() : std::string();
  if (http->statusCode() == 206) {
    const auto range = http->valueForHTTPHeaderField("Content-Range");
    const auto parsed = range ? platform::parseByteContentRange(*range) : std::nullopt;
    // With 1000 bytes held, "bytes 1000-1999/2000" continues the output, while "bytes 0-1999/2000"
    // is refused.
    if (parsed && parsed->first == held) return nullptr;
    return resumeRefusal(platform::NSURLErrorBadServerResponse, failingURL,
                         platform::format("The partial reply (Content-Range: %@) does not continue the %llu bytes "
                                          "already received.",
                                          Value(range.value_or("none")), Value(held)));
  }
  // A server that ignores the range sends the whole body again.
  if (held == 0 || restartOutput(stream)) return nullptr;
  return resumeRefusal(platform::NSURLErrorCannotDecodeContentData, failingURL,
                       "The server sent the whole body again and the output stream cannot start again.");
}

void HcHTTPRequestOperation::pause() {
  // The base pause runs before this lock is taken; isPaused then tells whether it took effect.
  HcURLConnectionOperation::pause();
  std::lock_guard guard(lock());
  // Only a load that really paused asks for the rest later; a finished or
  // cancelled operation keeps its request as it was.
  if (!isPaused()) return;
  platform::URLRequest resumed = request();
  if (auto http = HTTPResponse()) {
    // If-Range makes a server that knows the ETag send the range only when the body is unchanged,
    // and the whole body otherwise.
    if (auto etag = http->valueForHTTPHeaderField("ETag")) resumed.setValue(*etag, "If-Range");
  }
  // With 5000 bytes held, the request asks for "bytes=5000-".
  resumed.setValue(platform::format("bytes=%llu-", Value(bytesAlreadyWritten())), "Range");
  setRequest(std::move(resumed));
  resumesIntoOutput_ = true;
}

std::shared_ptr<HcURLConnectionOperation> HcHTTPRequestOperation::copy() const {
  // The completion block is not carried over; the copy has none.
  auto fresh = operationWithRequest(request());
  if (auto serializer = responseSerializer()) fresh->setResponseSerializer(serializer->copy());
  fresh->setCompletionQueue(completionQueue());
  fresh->setCompletionGroup(completionGroup());
  return fresh;
}

}  // namespace talvenor
