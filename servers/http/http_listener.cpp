/*
 * Binds a TCP listening socket to a numeric address and runs an accepting thread that gives each
 * connection its own serving thread, which calls the server callback and then closes the
 * connection, graceful when the callback answers true. served_ holds each connection, its thread
 * and a finished flag under mutex_; finished entries are joined and removed before each new one is
 * added. stop drops every remaining connection and joins all threads, once, also from the
 * destructor.
 */
#include "http/http_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvenor::serving {

std::unique_ptr<HttpListener> HttpListener::listen(const Options& options, std::string* error) {
  const std::string where = options.host + ":" + std::to_string(options.port);
  auto fail = [&](const std::string& why) -> std::unique_ptr<HttpListener> {
    if (error != nullptr) *error = "cannot listen on " + where + ": " + why;
    return nullptr;
  };
  // Port 0 passes and lets the system choose; the chosen port is read back after bind.
  if (options.port < 0 || options.port > 65535) return fail("not a port number");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // No name lookup is done, so only numeric hosts work, and only the first address found is used.
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options.port);
  if (::getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    return fail("not a numeric address");
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> address(found, ::freeaddrinfo);

  const int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  // SO_REUSEADDR lets a new listener bind a port that still has closed connections lingering on
  // it.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Set on the listening socket before listen, so accepted connections start with this buffer
  // size.
  if (options.receiveBufferBytes > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBufferBytes, sizeof options.receiveBufferBytes);
  }
  if (::bind(fd, address->ai_addr, address->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  // Reading the port back is what makes port 0 useful: the listener reports the port actually
  // bound.
  const int port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                               : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return std::unique_ptr<HttpListener>(new HttpListener(fd, port));
}

HttpListener::~HttpListener() {
  stop();
  ::close(listenFd_);
}

// The callbacks are stored before the thread starts, so acceptLoop always sees them; start is
// meant to be called once.
void HttpListener::start(Server server, ConnectionMaker maker) {
  server_ = std::move(server);
  maker_ = std::move(maker);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

int HttpListener::connectionCount() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

bool HttpListener::hasIdleConnections() const {
  std::lock_guard lock(mutex_);
  for (const auto& served : served_) {
    if (served.connection->idle()) return true;
  }
  return false;
}

void HttpListener::closeIdleConnections() {
  std::lock_guard lock(mutex_);
  for (const auto& served : served_) {
    if (served.connection->idle()) served.connection->drop();
  }
}

void HttpListener::acceptLoop() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A signal or a client that gave up before accept are passing conditions; any other failure
      // ends the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the socket was shut down by stop(), or is unusable
    }
    // Replies go out as header block and body; without this, delayed
    // acknowledgements hold small replies back by tens of milliseconds.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::lock_guard lock(mutex_);
    // Checked under mutex_, so no connection is added after stop has taken served_, which would
    // leave a thread nobody joins.
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Reaping here keeps served_ to live connections plus those that finished since the last
    // accept.
    reapFinished();
    const int number = ++accepted_;
    std::shared_ptr<HttpConnection> connection =
        maker_ ? std::shared_ptr<HttpConnection>(maker_(fd, number)) : std::make_shared<HttpConnection>(fd, number);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own shared_ptr, so the connection outlives its removal from served_;
    // finished is set only after close, so a reaped thread is about to exit.
    std::thread thread([this, connection, finished] {
      connection->close(server_(*connection));
      *finished = true;
    });
    served_.push_back(Served{std::move(connection), std::move(finished), std::move(thread)});
  }
}

void HttpListener::reapFinished() {
  std::erase_if(served_, [](Served& served) {
    if (!*served.finished) return false;
    served.thread.join();
    return true;
  });
}

void HttpListener::stop() {
  // stopMutex_ makes a second stop, such as the destructor's after an explicit one, return at
  // once.
  std::lock_guard stopLock(stopMutex_);
  if (stopped_) return;
  stopped_ = true;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Shutting the listening socket down wakes the accepting thread, whether
  // it is already in accept() or about to call it.
  ::shutdown(listenFd_, SHUT_RDWR);
  // Once the accepting thread has ended, served_ can gain no entry, so the swap below takes every
  // connection.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<Served> served;
  {
    std::lock_guard lock(mutex_);
    for (auto& entry : served_) entry.connection->drop();
    // The serving threads are joined after mutex_ is released.
    served.swap(served_);
  }
  for (auto& entry : served) {
    if (entry.thread.joinable()) entry.thread.join();
  }
}

}  // namespace talvenor::serving
