#include "support/http_server/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "support/http_server/gzip.h"

namespace talvenor::test {

struct TestHttpServer::Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  int number = 0;
  std::atomic<bool> idle{false};
  std::string buffered;  // bytes read past the current request

  std::mutex closeMutex;  // guards fd and ssl against drop() from other threads

  ~Connection() { close(false); }

  // Ends the connection; graceful sends TLS's close notice first.
  void close(bool graceful) {
    std::lock_guard lock(closeMutex);
    if (ssl) {
      if (graceful) SSL_shutdown(ssl);
      SSL_free(ssl);
      ssl = nullptr;
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Reads some bytes into `buffered`; false at end of stream or on error.
  bool fill() {
    char chunk[16384];
    long n = ssl ? SSL_read(ssl, chunk, sizeof chunk) : ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffered.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      long n = ssl ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                   : ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads one CRLF-terminated line (without the CRLF).
  std::optional<std::string> readLine() {
    for (;;) {
      auto end = buffered.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffered.substr(0, end);
        buffered.erase(0, end + 2);
        return line;
      }
      if (!fill()) return std::nullopt;
    }
  }
  std::optional<std::string> readExactly(std::size_t count) {
    while (buffered.size() < count) {
      if (!fill()) return std::nullopt;
    }
    std::string out = buffered.substr(0, count);
    buffered.erase(0, count);
    return out;
  }
  // Wakes the connection's thread from another thread; it then closes.
  void drop() {
    std::lock_guard lock(closeMutex);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
};

namespace {

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* standardReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool hasHeader(const TestResponse& response, const char* name) {
  for (const auto& [key, value] : response.headers) {
    if (strcasecmp(key.c_str(), name) == 0) return true;
  }
  return false;
}

// Applies "Range: bytes=N-" or "bytes=N-M" to the response body.
void applyRange(const RecordedRequest& request, TestResponse& response) {
  auto range = request.header("Range");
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

std::string toHex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

}  // namespace

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options) : options_(std::move(options)) {
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.tlsCertificate) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* certBio = BIO_new_mem_buf(options_.tlsCertificate->certificatePEM().data(),
                                   static_cast<int>(options_.tlsCertificate->certificatePEM().size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO* keyBio = BIO_new_mem_buf(options_.tlsCertificate->privateKeyPEM().data(),
                                  static_cast<int>(options_.tlsCertificate->privateKeyPEM().size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    if (!cert || !key || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1) {
      throw std::runtime_error("cannot load the test certificate");
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    tlsContext_ = ctx;
  }

  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (options_.receiveBufferBytes > 0) {
    ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &options_.receiveBufferBytes, sizeof options_.receiveBufferBytes);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    throw std::runtime_error("test server cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) connection->drop();
    threads.swap(connectionThreads_);
  }
  for (auto& thread : threads) thread.join();
  connections_.clear();
  if (tlsContext_) SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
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
  route(method, path, [response](const RecordedRequest&) { return response; });
}

int TestHttpServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connectionCount_;
}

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
  return requests_.back();
}

void TestHttpServer::closeIdleConnections() {
  std::lock_guard lock(mutex_);
  for (auto& connection : connections_) {
    if (connection->idle) connection->drop();
  }
}

bool TestHttpServer::hasIdleConnections() const {
  std::lock_guard lock(mutex_);
  for (auto& connection : connections_) {
    if (connection->idle) return true;
  }
  return false;
}

void TestHttpServer::acceptLoop() {
  while (!stopping_) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    connection->number = ++connectionCount_;
    connections_.push_back(connection);
    connectionThreads_.emplace_back([this, connection] { serve(connection); });
  }
}

TestResponse TestHttpServer::dispatch(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find({request.method, request.path});
    if (it == routes_.end()) it = routes_.find({"*", request.path});
    if (it != routes_.end()) handler = it->second;
  }
  if (!handler) return TestResponse::errorPage(404);
  return handler(request);
}

void TestHttpServer::serve(std::shared_ptr<Connection> connection) {
  connection->close(serveRequests(*connection));
}

bool TestHttpServer::serveRequests(Connection& connectionRef) {
  Connection* connection = &connectionRef;
  if (tlsContext_) {
    connection->ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext_));
    SSL_set_fd(connection->ssl, connection->fd);
    // A client that refuses the certificate ends the handshake; that is
    // an outcome tests look for, not a server failure.
    if (SSL_accept(connection->ssl) != 1) return false;
  }
  while (!stopping_) {
    connection->idle = true;
    auto requestLine = connection->readLine();
    connection->idle = false;
    if (!requestLine) return true;
    if (requestLine->empty()) continue;

    RecordedRequest request;
    request.connection = connection->number;
    {
      auto firstSpace = requestLine->find(' ');
      auto secondSpace = requestLine->rfind(' ');
      if (firstSpace == std::string::npos || secondSpace == firstSpace) return false;
      request.method = requestLine->substr(0, firstSpace);
      request.target = requestLine->substr(firstSpace + 1, secondSpace - firstSpace - 1);
      request.version = requestLine->substr(secondSpace + 1);
      request.path = request.target.substr(0, request.target.find('?'));
    }
    for (;;) {
      auto line = connection->readLine();
      if (!line) return false;
      if (line->empty()) break;
      auto colon = line->find(':');
      if (colon == std::string::npos) continue;
      std::string value = line->substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.headers.emplace_back(line->substr(0, colon), value);
    }
    if (auto expect = request.header("Expect"); expect && lower(*expect) == "100-continue") {
      connection->writeAll("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (auto te = request.header("Transfer-Encoding"); te && lower(*te).find("chunked") != std::string::npos) {
      request.chunkedBody = true;
      for (;;) {
        auto sizeLine = connection->readLine();
        if (!sizeLine) return false;
        std::size_t size = std::stoull(*sizeLine, nullptr, 16);
        if (size == 0) {
          while (true) {  // trailers up to the empty line
            auto trailer = connection->readLine();
            if (!trailer) return false;
            if (trailer->empty()) break;
          }
          break;
        }
        auto data = connection->readExactly(size);
        if (!data || !connection->readLine()) return false;
        request.body += *data;
      }
    } else if (auto length = request.header("Content-Length")) {
      std::size_t total = std::stoull(*length);
      if (options_.bodyGate && total > options_.bodyGateAfterBytes) {
        auto head = connection->readExactly(options_.bodyGateAfterBytes);
        if (!head) return false;
        options_.bodyGate->wait();
        auto rest = connection->readExactly(total - options_.bodyGateAfterBytes);
        if (!rest) return false;
        request.body = *head + *rest;
      } else {
        auto data = connection->readExactly(total);
        if (!data) return false;
        request.body = *data;
      }
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }

    TestResponse response = dispatch(request);
    applyRange(request, response);
    if (response.gzip) {
      response.body = gzipCompress(response.body);
      response.header("Content-Encoding", "gzip");
    }
    if (response.stallBeforeHeaders) response.stallBeforeHeaders->wait();
    if (response.drop == TestResponse::Drop::BeforeHeaders) return false;

    std::string connectionHeader = request.header("Connection") ? lower(*request.header("Connection")) : "";
    bool clientKeepsAlive = request.version == "HTTP/1.1" ? connectionHeader != "close"
                                                          : connectionHeader == "keep-alive";
    bool keepAlive = response.keepAlive.value_or(options_.keepAlive) && clientKeepsAlive &&
                     response.framing != TestResponse::Framing::CloseDelimited;

    std::string head = response.version + " " + std::to_string(response.status) + " " +
                       (response.reason.empty() ? standardReason(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    bool isHead = request.method == "HEAD";
    switch (response.framing) {
      case TestResponse::Framing::ContentLength:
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
    if (!connection->writeAll(head)) return false;
    if (response.drop == TestResponse::Drop::AfterHeaders) return false;
    if (isHead || response.status == 204 || response.status == 304) {
      if (!keepAlive) return true;
      continue;
    }

    // The body, cut where a stall or a drop asks for it.
    std::size_t limit = response.drop == TestResponse::Drop::MidBody
                            ? std::min(response.dropAfterBodyBytes, response.body.size())
                            : response.body.size();
    std::size_t stallAt = response.stallDuringBody ? std::min(response.stallAfterBodyBytes, limit) : limit + 1;
    std::size_t written = 0;
    auto writePiece = [&](std::size_t end) {
      while (written < end) {
        std::size_t size = end - written;
        if (response.framing == TestResponse::Framing::Chunked) size = std::min(size, response.chunkSize);
        std::string_view piece(response.body.data() + written, size);
        bool ok = response.framing == TestResponse::Framing::Chunked
                      ? connection->writeAll(toHex(size) + "\r\n") && connection->writeAll(piece) &&
                            connection->writeAll("\r\n")
                      : connection->writeAll(piece);
        if (!ok) return false;
        written += size;
      }
      return true;
    };
    if (stallAt <= limit) {
      if (!writePiece(stallAt)) return false;
      response.stallDuringBody->wait();
    }
    if (!writePiece(limit)) return false;
    if (response.drop == TestResponse::Drop::MidBody) return false;
    if (response.framing == TestResponse::Framing::Chunked && !connection->writeAll("0\r\n\r\n")) return false;
    if (!keepAlive) return true;
  }
  return true;
}

}  // namespace talvenor::test
