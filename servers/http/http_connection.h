// One accepted connection of an embedded HTTP server: buffered reads of
// lines and byte counts, whole writes, and a drop that another thread uses
// to wake a read or write blocked on it (the listener's stop, a test
// closing idle connections).
//
// Reading and writing go through two virtual calls so a TLS connection
// (tls_connection.h) can put its session between the socket and the
// HTTP code.
//
// Thread safety: one serving thread reads and writes; drop(), idle() and
// number() may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor::serving {

class HttpConnection {
 public:
  // Takes ownership of the connected socket `fd`.
  HttpConnection(int fd, int number);
  virtual ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // 1 for the first connection its listener accepted.
  int number() const { return number_; }
  // The client's port, one value per connection; -1 when unknown.
  int peerPort() const { return peerPort_; }

  // Whether the requests on it arrive over TLS.
  virtual bool secure() const { return false; }

  // Whether the serving thread waits for the next request on it.
  bool idle() const { return idle_; }
  void setIdle(bool idle) { idle_ = idle; }

  // A line up to CRLF (without it); nullopt when the stream ends first.
  std::optional<std::string> readLine();
  // Exactly `count` bytes; nullopt when the stream ends first.
  std::optional<std::string> readExactly(std::size_t count);
  // Writes every byte; false when the connection failed or was dropped.
  bool writeAll(std::string_view bytes);

  // Wakes the serving thread's blocked read or write; the connection then
  // fails every later read and write. Callable from any thread.
  void drop();
  // Ends the connection; `graceful` lets a session say goodbye first.
  void close(bool graceful);

 protected:
  // The socket, for sessions layered over it; -1 once closed.
  int fd() const { return fd_; }
  // One read or write of at most `size` bytes; <= 0 on end or error.
  virtual long receiveSome(char* buffer, std::size_t size);
  virtual long sendSome(const char* bytes, std::size_t size);
  // Called once by close() before the socket is closed.
  virtual void endSession(bool graceful);

 private:
  bool fill();

  int fd_;
  const int number_;
  int peerPort_ = -1;
  std::atomic<bool> idle_{false};
  std::atomic<bool> dropped_{false};
  std::string buffered_;   // bytes read past what was handed out
  std::mutex closeMutex_;  // guards the socket against drop() from other threads
};

}  // namespace talvenor::serving
