// A connection operation for HTTP that turns the finished reply into a
// response object through its response serializer and calls exactly one
// of two caller blocks, success or failure, once.
//
// The body is parsed on the concurrent queue
// "com.corvelane.networking.http-request.processing", never on the main
// thread; the caller's block then runs on the completion queue (main by
// default) as a member of the completion group (or of one group shared by
// every HTTP operation without one). The completion group is entered
// before the hop to the processing queue, so a waiter on it sees the
// caller's block as pending until it has been submitted.
//
// Pausing prepares the request to ask only for the rest of the body
// ("Range: bytes=N-", with "If-Range" from the reply's ETag). The reply
// to a resumed load is appended only when it is a 206 whose Content-Range
// starts where the output ends; any other 206 fails the load. Any other
// status is a whole reply, so the output starts again from its first byte,
// or the load fails when the output stream cannot start again.
//
// Thread safety: as HcURLConnectionOperation; the response object and the
// serializer are guarded by the operation's recursive lock.
#pragma once

#include <functional>
#include <memory>

#include "httpclient/HcHTTPResponseSerializer.h"
#include "httpclient/HcURLConnectionOperation.h"

namespace talvenor {

class HcHTTPRequestOperation : public HcURLConnectionOperation {
 public:
  using SuccessBlock =
      std::function<void(const std::shared_ptr<HcHTTPRequestOperation>& operation, const platform::Value& object)>;
  using FailureBlock =
      std::function<void(const std::shared_ptr<HcHTTPRequestOperation>& operation, const platform::ErrorRef& error)>;

  // A ready operation with a plain HcHTTPResponseSerializer.
  static std::shared_ptr<HcHTTPRequestOperation> operationWithRequest(platform::URLRequest request);

  // The reply as an HTTP response (nullptr before one, or when not HTTP).
  platform::HTTPURLResponseRef HTTPResponse() const;

  std::shared_ptr<HcHTTPResponseSerializer> responseSerializer() const;
  // Replacing the serializer forgets the response object and its error,
  // so the next responseObject parses again.
  void setResponseSerializer(std::shared_ptr<HcHTTPResponseSerializer> serializer);

  // Once finished without error: the serializer's object for the reply,
  // computed on the first call and kept (an absent result is computed
  // again on the next call). Absent before that.
  platform::Value responseObject();
  platform::ErrorRef responseSerializationError() const;
  // The serialization error when there is one, else the transport's.
  platform::ErrorRef error() const override;

  // Once finished, runs `failure` with the error when the load failed (a
  // cancellation included, without parsing), else parses the body and
  // runs `failure` with the serialization error or `success` with the
  // object. Either block may be empty.
  void setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure);

  // The base pause, then the request asks for the rest of the body: from
  // the output stream's file offset or the bytes it holds in memory.
  void pause() override;

  std::string className() const override { return "HcHTTPRequestOperation"; }
  // A new operation of the same request with a copy of the serializer and
  // the same completion queue and group; no blocks, state or results.
  std::shared_ptr<HcURLConnectionOperation> copy() const override;

  // Coding: the base fields and "responseSerializer".
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  static void registerArchiveClasses();
  static std::set<std::string, std::less<>> archiveClassNames();

 protected:
  explicit HcHTTPRequestOperation(platform::URLRequest request);

 private:
  std::shared_ptr<HcHTTPRequestOperation> selfHTTP();
  // The byte offset a resumed load starts from.
  unsigned long long bytesAlreadyWritten();
  // A resumed load's reply: continues the output, restarts it, or fails.
  platform::ErrorRef prepareOutputForResponse(platform::OutputStream& stream,
                                              const platform::URLResponseRef& response) override;

  std::shared_ptr<HcHTTPResponseSerializer> responseSerializer_;
  platform::Value responseObject_;
  platform::ErrorRef responseSerializationError_;
  bool resumesIntoOutput_ = false;  // the request asks for the rest of what the output holds
};

}  // namespace talvenor
