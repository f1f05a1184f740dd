// A read stream for one HTTP exchange: it sends a request message (with a
// body pulled from a body stream as it goes) and reads the response body,
// with the platform stream layer's semantics:
//
// - Events ("has bytes available", "error", "end", and "open completed")
//   reach the client only through the run loops and modes the stream is
//   scheduled in; while unscheduled, bytes stay buffered and nothing is
//   delivered. "Has bytes available" comes again only after the client has
//   read; "end" only after the whole body has been read.
// - The stream adds only the request line, Host and the framing the body
//   needs. Redirects, content encodings, cookies and authentication are left
//   to the caller: 3xx, 401 and 407 come back as ordinary responses and a
//   gzip body is read as it was sent.
// - With persistent connections on, a later stream to the same host, port
//   and scheme whose custom properties (setProperty) are equal reuses the
//   connection; closing a stream whose exchange is complete keeps it. A kept
//   connection the server has closed meanwhile surfaces as a "connection
//   lost" error (kCFErrorDomainCFNetwork, -1005).
// - Certificate validation is on unless the TLS settings switch it off.
//
// Thread safety: the client callback runs on the thread of the loop the
// stream is scheduled on. The other members may be called from any thread,
// but a stream is meant to be driven from the thread it is scheduled on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/stream.h"
#include "platform/foundation/value.h"
#include "platform/net/http_body_stream.h"
#include "platform/net/http_message.h"
#include "platform/net/transfer_engine.h"

namespace talvenor::platform {

// A client's event mask from a list of events.
constexpr unsigned streamEvents(std::initializer_list<StreamEvent> events) {
  unsigned mask = 0;
  for (StreamEvent event : events) mask |= static_cast<unsigned>(event);
  return mask;
}

class HTTPReadStream final : public std::enable_shared_from_this<HTTPReadStream> {
 public:
  using ClientCallback = std::function<void(HTTPReadStream& stream, StreamEvent event)>;

  // A stream for the request; a body set on the message is sent as it is.
  static std::shared_ptr<HTTPReadStream> createForHTTPRequest(HTTPMessageRef request);
  // A stream whose body is pulled from bodyStream as it is sent.
  static std::shared_ptr<HTTPReadStream> createForStreamedHTTPRequest(HTTPMessageRef request,
                                                                      HTTPBodyStreamRef bodyStream);
  ~HTTPReadStream();
  HTTPReadStream(const HTTPReadStream&) = delete;
  HTTPReadStream& operator=(const HTTPReadStream&) = delete;

  // ---- Properties (before open) ----
  void setAttemptPersistentConnection(bool attempt);
  bool attemptPersistentConnection() const;
  // A custom property. Streams reuse one another's connections only when
  // their custom properties are equal.
  void setProperty(const std::string& name, Value value);
  Value property(const std::string& name) const;
  void setTLSSettings(TLSSettings settings);
  void setProxy(ProxySettings proxy);
  // Called on the I/O thread with the chain of a fresh TLS connection
  // before anything is sent; false ends the exchange. URL loading uses it
  // to put a server's trust before its delegate.
  void setPeerCheck(std::function<bool(const std::vector<Data>& chain)> check);

  // ---- Client and scheduling ----
  // Registers the callback for the events in the mask (streamEvents());
  // an empty callback removes the client.
  void setClient(unsigned events, ClientCallback callback);
  void scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode);
  void unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode);

  // ---- Reading ----
  // Starts the exchange. False when the stream was opened before or the
  // message is not a request.
  bool open();
  // Copies up to maxLength buffered body bytes: the count, 0 at the end or
  // when nothing is buffered yet, -1 after an error.
  long read(std::uint8_t* buffer, std::size_t maxLength);
  bool hasBytesAvailable() const;
  // Ends the exchange. An unfinished exchange closes its connection; a
  // finished one leaves it for reuse. No event follows.
  void close();

  StreamStatus status() const;
  // The final error (domain and code), or nullptr.
  ErrorRef error() const;
  // The response once its header block is complete, else nullptr.
  HTTPMessageRef responseHeader() const;
  // Request body bytes written to the connection so far.
  std::uint64_t requestBytesWrittenCount() const;

  struct State;

 private:
  HTTPReadStream(HTTPMessageRef request, HTTPBodyStreamRef bodyStream);
  void deliver();

  std::shared_ptr<State> state_;
};

using HTTPReadStreamRef = std::shared_ptr<HTTPReadStream>;

}  // namespace talvenor::platform
