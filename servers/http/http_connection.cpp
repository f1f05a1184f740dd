/*
 * Wraps one accepted socket with a read buffer, so bytes received past a returned line or count
 * stay in buffered_ for the next readLine or readExactly. Every read goes through fill and
 * receiveSome, and every write loops over sendSome, the calls a subclass replaces. drop, close and
 * the destructor share closeMutex_: drop only shuts the socket down and sets a flag that fill and
 * writeAll check, while close runs endSession once and releases the descriptor.
 */
#include "http/http_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvenor::serving {

HttpConnection::HttpConnection(int fd, int number) : fd_(fd), number_(number) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    if (peer.ss_family == AF_INET) peerPort_ = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
    if (peer.ss_family == AF_INET6) peerPort_ = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
  }
}

HttpConnection::~HttpConnection() {
  // A subclass has ended its session in its own destructor if it needed to;
  // here only the socket is left to close.
  std::lock_guard lock(closeMutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool HttpConnection::fill() {
  if (dropped_) return false;
  char chunk[16384];
  const long n = receiveSome(chunk, sizeof chunk);
  if (n <= 0) return false;
  buffered_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> HttpConnection::readLine() {
  std::size_t searchFrom = 0;
  for (;;) {
    const auto end = buffered_.find("\r\n", searchFrom);
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 2);
      return line;
    }
    // Restarting at the last byte catches a CR ending one chunk and an LF starting the next: with
    // "GET\r" buffered, the search resumes at offset 3.
    searchFrom = buffered_.empty() ? 0 : buffered_.size() - 1;
    if (!fill()) return std::nullopt;
  }
}

std::optional<std::string> HttpConnection::readExactly(std::size_t count) {
  while (buffered_.size() < count) {
    if (!fill()) return std::nullopt;
  }
  std::string out = buffered_.substr(0, count);
  buffered_.erase(0, count);
  return out;
}

bool HttpConnection::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    if (dropped_) return false;
    const long n = sendSome(bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void HttpConnection::drop() {
  std::lock_guard lock(closeMutex_);
  dropped_ = true;
  // Shutdown rather than close: the descriptor stays owned, so a blocked recv or send returns
  // instead of touching a number the system could reuse.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void HttpConnection::close(bool graceful) {
  std::lock_guard lock(closeMutex_);
  if (fd_ < 0) return;
  // A dropped connection gets no goodbye.
  endSession(graceful && !dropped_);
  ::close(fd_);
  fd_ = -1;
}

long HttpConnection::receiveSome(char* buffer, std::size_t size) { return ::recv(fd_, buffer, size, 0); }

long HttpConnection::sendSome(const char* bytes, std::size_t size) {
  return ::send(fd_, bytes, size, MSG_NOSIGNAL);
}

void HttpConnection::endSession(bool) {}

}  // namespace talvenor::serving
