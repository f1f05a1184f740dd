// The listening half of an embedded HTTP server: a socket bound and
// listening before `listen` returns (so a client may connect at once), an
// accepting thread, and one serving thread per connection.
//
// Stopping is prompt whatever the timing: it may come before any
// connection, right after the start, while connections wait idle between
// requests (they are closed, not waited out) or while a reply is held (the
// owner releases its own holds first, see `stop`), and more than once.
//
// Thread safety: every public member may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/http_connection.h"

namespace talvenor::serving {

class HttpListener final {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;                // 0: an ephemeral port
    int receiveBufferBytes = 0;  // of accepted sockets; 0: the system's
  };
  // Makes the connection object for an accepted socket (a TLS session, say).
  using ConnectionMaker = std::function<std::unique_ptr<HttpConnection>(int fd, int number)>;
  // Serves one connection until it ends; the listener closes it afterwards
  // (gracefully when this answers true).
  using Server = std::function<bool(HttpConnection& connection)>;

  // Binds and listens; nullptr with `error` set when the address cannot be
  // had (a port already taken, a host that is not local).
  static std::unique_ptr<HttpListener> listen(const Options& options, std::string* error);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Starts accepting. REQUIRES: called once, before stop().
  void start(Server server, ConnectionMaker maker = nullptr);

  int port() const { return port_; }
  int connectionCount() const;
  // Whether some connection waits for its next request.
  bool hasIdleConnections() const;
  // Closes every connection that waits for its next request, as a server
  // does when its keep-alive time runs out.
  void closeIdleConnections();

  // Stops accepting, closes the port (later connections are refused),
  // drops every connection and joins every thread. A serving thread held
  // by its owner (a stalled reply) must be released by the owner before or
  // during the call. Idempotent.
  void stop();

 private:
  struct Served {
    std::shared_ptr<HttpConnection> connection;
    std::shared_ptr<std::atomic<bool>> finished;
    std::thread thread;
  };
  explicit HttpListener(int fd, int port) : listenFd_(fd), port_(port) {}
  void acceptLoop();
  // Joins the threads of connections that have ended. REQUIRES: mutex_ held.
  void reapFinished();

  const int listenFd_;
  const int port_;
  Server server_;
  ConnectionMaker maker_;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::vector<Served> served_;
  int accepted_ = 0;
  std::mutex stopMutex_;  // one stop at a time; the second finds it done
  bool stopped_ = false;
};

}  // namespace talvenor::serving
