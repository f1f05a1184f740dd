/*
 * Runs the test server on a serving::HttpListener: the constructor sets up optional TLS, starts
 * listening and hands each accepted connection to serveRequests on a listener thread.
 * serveRequests reads requests in a loop, records a copy of each under mutex_ and looks up a
 * handler through dispatch. It then shapes the reply in a fixed order: byte range, gzip, optional
 * stall and drops, header block, then a body written in pieces that honour stalls, chunking and
 * mid-body drops. stop sets stopping_, which the request loop checks and holdAt passes to each
 * gate wait. mutex_ guards only routes_ and requests_.
 */
#include "support/http_server/test_http_server.h"

#include <strings.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "http/http_request_reader.h"
#include "support/http_server/gzip.h"

namespace talvenor::test {

namespace {

// The match ignores case, so a handler's own "content-length" also suppresses the automatic one.
bool hasHeader(const TestResponse& response, const char* name) {
  for (const auto& [key, value] : response.headers) {
    if (strcasecmp(key.c_str(), name) == 0) return true;
  }
  return false;
}

// Applies "Range: bytes=N-" or "bytes=N-M" to the response body.
void applyRange(const RecordedRequest& request, TestResponse& response) {
  auto range = request.header("Range");
  // Only a 200 response with honourRange and a "bytes=" prefix is cut; otherwise the body goes out
  // whole.
  if (!range || !response.honourRange || response.status != 200 || range->rfind("bytes=", 0) != 0) return;
  std::string spec = range->substr(6);
  auto dash = spec.find('-');
  if (dash == std::string::npos) return;
  std::size_t total = response.body.size();
  std::size_t first = std::stoull(spec.substr(0, dash));
  std::size_t last = dash + 1 < spec.size() ? std::stoull(spec.substr(dash + 1)) : total - 1;
  if (first >= total) {
    response.status = 416;
    response.header("Content-Range", "bytes */" + std::to_string(total));
    response.body.clear();
    return;
  }
  if (last >= total) last = total - 1;
  response.status = 206;
  response.header("Content-Range",
                  "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total));
  response.body = response.body.substr(first, last - first + 1);
}

// Chunk sizes are lowercase hex without leading zeros, so 1024 is "400".
std::string toHex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

}  // namespace

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options) : options_(std::move(options)) {
  // Writing to a socket the client has closed would otherwise raise SIGPIPE and end the process;
  // with the signal ignored, the write fails instead. The setting applies to the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.tlsCertificate) {
    std::string error;
    tlsContext_ = serving::TlsServerContext::create(options_.tlsCertificate->certificatePEM(),
                                                    options_.tlsCertificate->privateKeyPEM(), &error);
    if (!tlsContext_) throw std::runtime_error("cannot load the test certificate: " + error);
    if (options_.requiredClientCertificate &&
        !tlsContext_->requireClientCertificate(options_.requiredClientCertificate->certificatePEM())) {
      throw std::runtime_error("cannot load the expected client certificate");
    }
  }

  serving::HttpListener::Options listening;
  listening.receiveBufferBytes = options_.receiveBufferBytes;
  std::string error;
  listener_ = serving::HttpListener::listen(listening, &error);
  if (!listener_) throw std::runtime_error("test server: " + error);
  port_ = static_cast<std::uint16_t>(listener_->port());
  serving::HttpListener::ConnectionMaker maker;
  // Only HTTPS sets a connection maker, and every TLS connection shares the one server context; in
  // plain mode the maker stays empty.
  if (tlsContext_) {
    maker = [context = tlsContext_](int fd, int number) {
      return std::make_unique<serving::TlsConnection>(fd, number, context, serving::TlsConnection::Mode::kAlways);
    };
  }
  // The listener calls serveRequests for each accepted connection, and its result says whether the
  // connection ended cleanly.
  listener_->start([this](serving::HttpConnection& connection) { return serveRequests(connection); },
                   std::move(maker));
}

TestHttpServer::~TestHttpServer() { stop(); }

void TestHttpServer::stop() {
  // stopping_ is set before the listener stops, so request loops and gate waits on connection
  // threads see it during shutdown.
  stopping_ = true;
  listener_->stop();
}

std::string TestHttpServer::url(const std::string& path) const {
  return std::string(tlsContext_ ? "https://" : "http://") + hostAndPort() + path;
}

std::string TestHttpServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

void TestHttpServer::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

void TestHttpServer::route(const std::string& method, const std::string& path, TestResponse response) {
  // The response is captured by value and copied out for each request, so every request gets the
  // same unmodified reply.
  route(method, path, [response](const RecordedRequest&) { return response; });
}

int TestHttpServer::connectionCount() const { return listener_->connectionCount(); }

std::vector<RecordedRequest> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestHttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

RecordedRequest TestHttpServer::lastRequest() const {
  std::lock_guard lock(mutex_);
  // back() on an empty vector is undefined, hence the requirement of at least one recorded
  // request.
  return requests_.back();
}

void TestHttpServer::closeIdleConnections() { listener_->closeIdleConnections(); }

bool TestHttpServer::hasIdleConnections() const { return listener_->hasIdleConnections(); }

bool TestHttpServer::holdAt(Gate& gate) { return gate.waitUnless(stopping_); }

TestResponse TestHttpServer::dispatch(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find({request.method, request.path});
    // An exact method match wins over a "*" route for the same path.
    if (it == routes_.end()) it = routes_.find({"*", request.path});
    if (it != routes_.end()) handler = it->second;
  }
  if (!handler) return TestResponse::errorPage(404);
  return handler(request);
}

bool TestHttpServer::serveRequests(serving::HttpConnection& connection) {
  // In TLS mode the handshake runs before any request is read, and a failed handshake ends the
  // connection as broken.
  if (auto* tls = dynamic_cast<serving::TlsConnection*>(&connection); tls != nullptr && !tls->handshake()) {
    return false;
  }
  serving::BodyPause pause;
  if (options_.bodyGate != nullptr) {
    pause.afterBytes = options_.bodyGateAfterBytes;
    pause.wait = [this] { holdAt(*options_.bodyGate); };
  }
  while (!stopping_) {
    serving::HttpRequest incoming;
    switch (serving::readHttpRequest(connection, &incoming, &pause)) {
      case serving::ReadOutcome::kEnded: return true;
      case serving::ReadOutcome::kBroken: return false;
      case serving::ReadOutcome::kRequest: break;
    }
    // Taken before the fields of incoming are moved into the record.
    const bool clientKeepsAlive = incoming.clientKeepsAlive();
    RecordedRequest request;
    request.connection = connection.number();
    request.method = std::move(incoming.method);
    request.target = std::move(incoming.target);
    request.path = std::move(incoming.path);
    request.version = std::move(incoming.version);
    request.headers = std::move(incoming.headers);
    request.body = std::move(incoming.body);
    request.chunkedBody = incoming.chunkedBody;
    {
      std::lock_guard lock(mutex_);
      // The request is recorded before its handler runs, so it shows up even when the reply is
      // dropped or stalls.
      requests_.push_back(request);
    }

    TestResponse response = dispatch(request);
    // Range is applied to the uncompressed body and the cut body is then gzipped, so Content-Range
    // offsets count uncompressed bytes.
    applyRange(request, response);
    if (response.gzip) {
      response.body = gzipCompress(response.body);
      response.header("Content-Encoding", "gzip");
    }
    if (response.stallBeforeHeaders && !holdAt(*response.stallBeforeHeaders)) return false;
    if (response.drop == TestResponse::Drop::BeforeHeaders) return false;

    // Close-delimited bodies force a close because the close is what ends them, and a client that
    // asks to close overrides both the response and the option.
    bool keepAlive = response.keepAlive.value_or(options_.keepAlive) && clientKeepsAlive &&
                     response.framing != TestResponse::Framing::CloseDelimited;

    std::string head = response.version + " " + std::to_string(response.status) + " " +
                       (response.reason.empty() ? serving::reasonPhrase(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    bool isHead = request.method == "HEAD";
    switch (response.framing) {
      case TestResponse::Framing::ContentLength:
        // A Content-Length set by the handler is kept as is, so a test can send a length that
        // disagrees with the body.
        if (!hasHeader(response, "Content-Length")) {
          head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        }
        break;
      case TestResponse::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
      case TestResponse::Framing::CloseDelimited:
        break;
    }
    if (!keepAlive) {
      head += "Connection: close\r\n";
    } else if (response.version == "HTTP/1.0") {
      head += "Connection: keep-alive\r\n";
    }
    head += "\r\n";
    if (!connection.writeAll(head)) return false;
    if (response.drop == TestResponse::Drop::AfterHeaders) return false;
    // HEAD, 204 and 304 replies carry no body, but in ContentLength framing the header block above
    // still gives the body's length.
    if (isHead || response.status == 204 || response.status == 304) {
      if (!keepAlive) return true;
      continue;
    }

    // The body, cut where a stall or a drop asks for it.
    std::size_t limit = response.drop == TestResponse::Drop::MidBody
                            ? std::min(response.dropAfterBodyBytes, response.body.size())
                            : response.body.size();
    // A stallAt of limit + 1 means no stall. For example, a 100-byte body with a MidBody drop
    // after 40 and a stall after 10 writes 10 bytes, waits, writes bytes 10 to 39, then closes.
    std::size_t stallAt = response.stallDuringBody ? std::min(response.stallAfterBodyBytes, limit) : limit + 1;
    std::size_t written = 0;
    // written is shared by both calls, so the second call resumes where the stall stopped. In
    // chunked framing each piece is at most chunkSize bytes, so 2500 bytes at 1024 go out as
    // chunks of 400, 400 and 1c4 hex, and a stall point also ends a chunk.
    auto writePiece = [&](std::size_t end) {
      while (written < end) {
        std::size_t size = end - written;
        if (response.framing == TestResponse::Framing::Chunked) size = std::min(size, response.chunkSize);
        std::string_view piece(response.body.data() + written, size);
        bool ok = response.framing == TestResponse::Framing::Chunked
                      ? connection.writeAll(toHex(size) + "\r\n") && connection.writeAll(piece) &&
                            connection.writeAll("\r\n")
                      : connection.writeAll(piece);
        if (!ok) return false;
        written += size;
      }
      return true;
    };
    if (stallAt <= limit) {
      if (!writePiece(stallAt)) return false;
      if (!holdAt(*response.stallDuringBody)) return false;
    }
    if (!writePiece(limit)) return false;
    // A mid-body drop closes before the terminating zero-length chunk, leaving a chunked body
    // unfinished.
    if (response.drop == TestResponse::Drop::MidBody) return false;
    if (response.framing == TestResponse::Framing::Chunked && !connection.writeAll("0\r\n\r\n")) return false;
    if (!keepAlive) return true;
  }
  // Reached only when stopping_ was set between requests.
  return true;
}

}  // namespace talvenor::test
