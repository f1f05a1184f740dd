// The network layer's one I/O thread: a libcurl multi handle that runs
// every HTTP exchange of the program, so no caller's run loop ever blocks on
// name resolution, connecting, TLS or the wire. Read streams (and through
// them URL loading) hand it a Transfer and hear back through a
// TransferSink, on the I/O thread.
//
// libcurl is set up so that the exchange is exactly what the caller asked
// for: no redirects followed, no decompression, no cookies, no
// authentication, no proxy from the environment, and no header beyond the
// request line, Host and the framing the body needs.
//
// Connections: a transfer that asks for a persistent connection names a
// pool; transfers in the same pool (same host, port and scheme) reuse one
// another's idle connections, and a pool's idle connections close when the
// last lease on it goes. Other transfers use a fresh connection each.
//
// Thread safety: Transfer's public members may be called from any thread.
// Sink callbacks run on the I/O thread, one at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/http_body_stream.h"

namespace talvenor::platform {

// TLS settings of one exchange (the platform's SSL settings property).
struct TLSSettings {
  // Check the peer's chain and name against the trusted roots.
  bool validatesCertificateChain = true;
  // Extra trusted roots (DER). When given they replace the system's roots
  // for this exchange.
  std::vector<Data> anchorCertificates;
  // A client identity presented when the server asks for one (PEM).
  std::string clientCertificatePEM;
  std::string clientPrivateKeyPEM;
};

// The proxy of one exchange (the platform's HTTP, HTTPS and SOCKS proxy
// properties).
struct ProxySettings {
  enum class Type { None, HTTP, HTTPS, SOCKS };
  Type type = Type::None;
  std::string host;
  int port = 0;
};

// What one exchange sends and how.
struct TransferRequest {
  std::string url;
  std::string method = "GET";
  bool httpVersion1_0 = false;
  std::vector<std::pair<std::string, std::string>> headers;
  HTTPBodyStreamRef body;  // nullptr: no body
  TLSSettings tls;
  ProxySettings proxy;
  // Pool to reuse connections in; absent: a fresh connection, closed after.
  std::optional<std::string> connectionPool;
  // Called on the I/O thread once a fresh TLS connection is up and before
  // anything is sent, with the peer's chain (DER, leaf first); false ends
  // the exchange with the error that `abortError` says. Transfers with a
  // check connect afresh and keep no connection for others.
  std::function<bool(const std::vector<Data>& chain)> peerCheck;
};

// Callbacks of one exchange, on the I/O thread.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  // One raw line of the response header block (status line first) without
  // its line end; an empty line ends a block.
  virtual void transferHeaderLine(const std::string& line) = 0;
  // Body bytes. False asks the engine to pause the exchange (the bytes are
  // offered again after Transfer::resume()).
  virtual bool transferBody(const char* data, std::size_t length) = 0;
  // Request body bytes sent so far.
  virtual void transferSentBytes(std::uint64_t total) { (void)total; }
  // The end: nullptr when the whole response arrived. Called once, never
  // after cancel().
  virtual void transferFinished(ErrorRef error) = 0;
};

class Transfer final : public std::enable_shared_from_this<Transfer> {
 public:
  // Starts the exchange on the I/O thread. The sink is held weakly: a sink
  // that goes away stops hearing.
  static std::shared_ptr<Transfer> start(TransferRequest request, std::weak_ptr<TransferSink> sink);
  ~Transfer();

  // Ends the exchange at once; no sink callback follows. An unfinished
  // exchange closes its connection.
  void cancel();
  // Continues an exchange the sink paused.
  void resume();

  struct Private;

 private:
  explicit Transfer(std::shared_ptr<Private> d) : d_(std::move(d)) {}
  std::shared_ptr<Private> d_;
};

// Keeps a connection pool alive: idle connections of the pool stay open
// while a lease exists. Read streams hold one per persistent stream.
class ConnectionPoolLease final {
 public:
  static std::shared_ptr<ConnectionPoolLease> acquire(const std::string& pool);
  ~ConnectionPoolLease();
  ConnectionPoolLease(const ConnectionPoolLease&) = delete;
  ConnectionPoolLease& operator=(const ConnectionPoolLease&) = delete;
  const std::string& pool() const { return pool_; }

 private:
  explicit ConnectionPoolLease(std::string pool) : pool_(std::move(pool)) {}
  std::string pool_;
};

// Sees the address of every connection the engine opens while it lives
// ("127.0.0.1", "::1", ...), just before the connection is made: the check
// that a program talks to the hosts it was given and nowhere else. One
// watch at a time. The callback runs on the I/O thread, under the watch's
// lock: it must not start or cancel transfers.
class ConnectionWatch final {
 public:
  using Callback = std::function<void(const std::string& address)>;
  explicit ConnectionWatch(Callback callback);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

 private:
  Callback callback_;
};

}  // namespace talvenor::platform
