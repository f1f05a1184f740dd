// TLS for the embedded HTTP servers: a server context (a certificate and
// its private key) and a connection that puts a TLS session between the
// socket and the HTTP code.
//
// A connection either always speaks TLS, or speaks it only when the
// client's first byte opens a TLS handshake and plain HTTP otherwise, so
// one loopback port serves "http://" and "https://" alike.
//
// Thread safety: a TlsServerContext is immutable once made and may be
// shared by every connection of a server. A TlsConnection is used as
// HttpConnection says (one serving thread; drop() from any thread).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "http/http_connection.h"

struct ssl_ctx_st;
struct ssl_st;

namespace talvenor::serving {

class TlsServerContext final {
 public:
  // The certificate and its private key, each PEM text or DER bytes.
  // nullptr with `error` set when either does not parse or they do not
  // belong together.
  static std::shared_ptr<TlsServerContext> create(std::string_view certificate, std::string_view privateKey,
                                                  std::string* error);
  ~TlsServerContext();
  TlsServerContext(const TlsServerContext&) = delete;
  TlsServerContext& operator=(const TlsServerContext&) = delete;

  // Asks every client for a certificate and ends the handshake unless it
  // presents this one (PEM or DER). False when it does not parse.
  // REQUIRES: called before the first connection.
  bool requireClientCertificate(std::string_view certificate);

  ssl_ctx_st* native() const { return context_; }

 private:
  explicit TlsServerContext(ssl_ctx_st* context) : context_(context) {}
  ssl_ctx_st* context_;
};

class TlsConnection final : public HttpConnection {
 public:
  enum class Mode {
    kAlways,          // every connection is TLS
    kWhenClientOffers // TLS when the client opens with a handshake, plain HTTP otherwise
  };

  TlsConnection(int fd, int number, std::shared_ptr<TlsServerContext> context, Mode mode);
  ~TlsConnection() override;

  // Starts the session if it has not started: true when the connection is
  // plain or the handshake succeeded. A client that refuses the
  // certificate ends the handshake; that is an outcome, not a server fault.
  bool handshake();
  bool secure() const override { return secure_; }

 private:
  long receiveSome(char* buffer, std::size_t size) override;
  long sendSome(const char* bytes, std::size_t size) override;
  void endSession(bool graceful) override;

  const std::shared_ptr<TlsServerContext> context_;
  const Mode mode_;
  bool started_ = false;
  bool handshakeSucceeded_ = false;
  bool secure_ = false;
  ssl_st* ssl_ = nullptr;  // null while plain
};

}  // namespace talvenor::serving
