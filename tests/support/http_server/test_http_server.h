// The embedded HTTP/1.1 server every network test talks to: in-process, on
// an ephemeral loopback port, plain or over TLS with a self-signed
// certificate. Each test installs its own routes; the server counts the
// connections it accepted and records every request (method, target,
// headers, body, connection number) for assertions.
//
// It is written on plain sockets rather than over an HTTP library because
// tests need what such libraries hide: dropping a connection before or after
// the header block or mid-body, counting connections, ignoring "Range",
// close-delimited bodies and stalls the test releases.
//
// Thread safety: every public member may be called from any thread. Route
// handlers run on the server's connection threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/http_listener.h"
#include "http/tls_connection.h"
#include "support/http_server/gate.h"
#include "support/http_server/http_auth_check.h"
#include "support/http_server/recorded_request.h"
#include "support/http_server/test_certificate.h"
#include "support/http_server/test_response.h"

namespace talvenor::test {

class TestHttpServer final {
 public:
  using Handler = std::function<TestResponse(const RecordedRequest&)>;

  struct Options {
    // Serve HTTPS with this certificate (see TestCertificate).
    std::shared_ptr<TestCertificate> tlsCertificate;
    // In HTTPS mode, ask every client for a certificate and end the
    // handshake unless it presents this one.
    std::shared_ptr<TestCertificate> requiredClientCertificate;
    // Keep connections open between requests unless a response says not.
    bool keepAlive = true;
    // Receive buffer of accepted sockets in bytes (0: the system's); a small
    // one makes a client's upload progress visible while a handler stalls.
    int receiveBufferBytes = 0;
    // When set, the server stops reading a request body after
    // bodyGateAfterBytes bytes and waits at this gate, so a client's
    // count of bytes sent can be watched mid-upload.
    Gate* bodyGate = nullptr;
    std::size_t bodyGateAfterBytes = 0;
  };

  TestHttpServer();
  // Listening when the constructor returns: a client may connect at once.
  explicit TestHttpServer(Options options);
  // Stops the server.
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (https in TLS mode).
  std::string url(const std::string& path = "/") const;
  // "127.0.0.1:<port>"
  std::string hostAndPort() const;

  // Routes match the method ("*" for any) and the path without its query.
  // A later route for the same pair replaces the earlier one. Requests with
  // no route get 404.
  void route(const std::string& method, const std::string& path, Handler handler);
  // A route that answers the same response to every request.
  void route(const std::string& method, const std::string& path, TestResponse response);

  int connectionCount() const;
  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // The last request, REQUIRES: requestCount() > 0.
  RecordedRequest lastRequest() const;

  // Stops accepting (later connections are refused), lets go of every
  // gate a reply is held at, closes every connection, idle ones included,
  // and joins the threads. Prompt whatever the timing; idempotent.
  void stop();

  // Closes every connection that is waiting for its next request, as a
  // server does when its keep-alive time runs out.
  void closeIdleConnections();
  // Whether some connection is waiting for its next request; tests run the
  // loop until it holds before closeIdleConnections().
  bool hasIdleConnections() const;

 private:
  // Answers requests until the connection ends; true when it ended cleanly.
  bool serveRequests(serving::HttpConnection& connection);
  TestResponse dispatch(const RecordedRequest& request);
  // Holds the calling thread at `gate` until the test opens it or the
  // server stops; false when the server stopped first.
  bool holdAt(Gate& gate);

  Options options_;
  std::unique_ptr<serving::HttpListener> listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::shared_ptr<serving::TlsServerContext> tlsContext_;  // when serving HTTPS

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace talvenor::test
