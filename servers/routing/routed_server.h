// A stand-in server: one HTTP server on loopback that answers from a
// routing table, records every request and lets tests turn knobs (delays,
// stalls, dropped connections, canned replies). The stand-in for the
// maker's services and the stand-in for the peer platforms are each one of
// these with their own endpoints.
//
// Given a TLS context, the same port also speaks HTTPS: a connection whose
// client opens with a TLS handshake is served over TLS, any other as plain
// HTTP.
//
// Requests no endpoint takes go to the server's fallback (files, or 404).
// Connections are kept alive; a reply marked as a file honours "Range"
// with 206 and "Content-Range".
//
// Thread safety: every public method may be called from any thread while
// the server's workers answer requests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_listener.h"
#include "http/http_request_reader.h"
#include "http/tls_connection.h"
#include "routing/knobs.h"
#include "routing/recorded_request.h"
#include "routing/routes.h"

namespace talvenor::serving {

class RoutedServer final {
 public:
  // Answers the requests that no endpoint takes.
  using Fallback = std::function<Reply(const Exchange&)>;

  // Binds `host`:`port` (0: an ephemeral port) and starts answering: a
  // client may connect as soon as it returns. A missing fallback answers
  // 404; without `tls` the port speaks plain HTTP only. On failure (a port
  // already taken) answers nullptr and sets `error`.
  static std::unique_ptr<RoutedServer> start(const std::string& host, int port, Routes routes, Fallback fallback,
                                             std::string* error, std::shared_ptr<TlsServerContext> tls = nullptr);

  RoutedServer(const RoutedServer&) = delete;
  RoutedServer& operator=(const RoutedServer&) = delete;
  // Stops the server.
  ~RoutedServer();

  int port() const { return port_; }
  // "http://<host>:<port>".
  std::string origin() const;
  // "https://<host>:<port>" when the port speaks HTTPS too; "" otherwise.
  std::string secureOrigin() const;

  // Stops answering and closes the port (later connections are refused);
  // stalled and delayed answers end and idle kept-alive connections are
  // closed, so it returns promptly whatever the timing. Idempotent.
  void stop();

  KnobBoard& knobs() { return knobs_; }
  RequestLog& requests() { return log_; }

 private:
  RoutedServer(std::string host, Routes routes, Fallback fallback);
  // Answers the requests of one connection until it ends; true when it
  // ended cleanly.
  bool serve(HttpConnection& connection);
  // Records the request, applies the first matching knob and sends the
  // answer; false when the connection must close.
  bool answer(HttpConnection& connection, const HttpRequest& request);
  Reply replyFor(const Exchange& exchange) const;
  // Cuts a file reply down to the requested range (206) or to nothing (416),
  // adding its Content-Range to `headers`.
  static void applyRange(const std::string& rangeHeader, Reply& reply, std::string& headers);
  // Sends the body, in pieces when a knob drops or stalls it, framed in
  // chunks when `chunked`; false when the connection must close.
  bool sendBody(HttpConnection& connection, const std::string& body, const std::optional<Knob>& knob, bool chunked);

  const std::string host_;
  const Routes routes_;
  const Fallback fallback_;
  std::shared_ptr<TlsServerContext> tls_;
  std::unique_ptr<HttpListener> listener_;
  int port_ = 0;
  KnobBoard knobs_;
  RequestLog log_;
};

}  // namespace talvenor::serving
