/*
 * Runs one loopback HTTP server whose listener workers each call serve for a connection and read
 * its requests one after another until the client ends or a reply closes it. Each request is
 * recorded into the log, matched against the knob board, and answered by a knob's canned reply or
 * by the routing table and fallback. The reply is then cut to a Range, or gzipped and chunked,
 * before sendBody applies the knobs' drops and stalls. stop releases held answers before the
 * listener shuts.
 */
#include "routing/routed_server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "routing/byte_range.h"
#include "routing/gzip_body.h"

namespace talvenor::serving {

namespace {

// Bytes written per piece when a knob cuts or holds a body.
constexpr size_t kWriteChunk = 64 * 1024;

// Accepts only letters, digits and '.', ':', '-', '[' or ']', so a bracketed IPv6 literal with a
// port passes; an empty or other value makes answer use the server's own origin.
bool isPlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']') {
      return false;
    }
  }
  return true;
}

RecordedRequest record(const HttpRequest& request, const HttpConnection& connection) {
  RecordedRequest recorded;
  recorded.secure = connection.secure();
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.path = decodedPath(request.path);
  recorded.headers = request.headers;
  recorded.body = request.body;
  recorded.remotePort = connection.peerPort();
  const std::string contentType = recorded.header("Content-Type");
  // The query is the raw target after its first '?', parsed before the body so its pairs come
  // first in fields.
  const auto query = request.target.find('?');
  if (query != std::string::npos) recorded.fields = parseUrlEncodedFields(request.target.substr(query + 1));
  RecordedRequest::Pairs bodyFields;
  // rfind at position 0 is a prefix test, so "multipart/form-data; boundary=x" still matches;
  // bodies of any other type add no fields.
  if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
    bodyFields = parseUrlEncodedFields(request.body);
  } else if (contentType.rfind("multipart/form-data", 0) == 0) {
    bodyFields = parseMultipartFields(request.body, multipartBoundary(contentType));
  }
  recorded.fields.insert(recorded.fields.end(), bodyFields.begin(), bodyFields.end());
  return recorded;
}

}  // namespace

RoutedServer::RoutedServer(std::string host, Routes routes, Fallback fallback)
    : host_(std::move(host)), routes_(std::move(routes)), fallback_(std::move(fallback)) {}

std::unique_ptr<RoutedServer> RoutedServer::start(const std::string& host, int port, Routes routes,
                                                   Fallback fallback, std::string* error,
                                                   std::shared_ptr<TlsServerContext> tls) {
  std::unique_ptr<RoutedServer> server(new RoutedServer(host, std::move(routes), std::move(fallback)));
  server->tls_ = std::move(tls);
  HttpListener::Options listening;
  listening.host = host;
  listening.port = port;
  server->listener_ = HttpListener::listen(listening, error);
  if (!server->listener_) return nullptr;
  // Read back from the listener, so a requested port 0 yields the ephemeral port actually bound.
  server->port_ = server->listener_->port();
  // Workers reach the server through this raw pointer; the destructor's stop shuts the listener
  // while the members they use still exist.
  RoutedServer* self = server.get();
  HttpListener::ConnectionMaker maker;
  if (server->tls_) {
    // Each accepted connection is wrapped so TLS is spoken only when the client opens with a
    // handshake.
    maker = [tls = server->tls_](int fd, int number) {
      return std::make_unique<TlsConnection>(fd, number, tls, TlsConnection::Mode::kWhenClientOffers);
    };
  }
  server->listener_->start([self](HttpConnection& connection) { return self->serve(connection); }, std::move(maker));
  return server;
}

RoutedServer::~RoutedServer() { stop(); }

std::string RoutedServer::origin() const { return "http://" + host_ + ":" + std::to_string(port_); }

std::string RoutedServer::secureOrigin() const {
  return tls_ ? "https://" + host_ + ":" + std::to_string(port_) : "";
}

void RoutedServer::stop() {
  // Held answers are let go first, so no serving thread is left waiting
  // when the listener joins them.
  knobs_.shutDown();
  if (listener_) listener_->stop();
}

bool RoutedServer::serve(HttpConnection& connection) {
  for (;;) {
    HttpRequest request;
    switch (readHttpRequest(connection, &request)) {
      case ReadOutcome::kEnded: return true;
      case ReadOutcome::kBroken: return false;
      case ReadOutcome::kRequest: break;
    }
    if (!answer(connection, request)) return false;
  }
}

bool RoutedServer::answer(HttpConnection& connection, const HttpRequest& request) {
  RecordedRequest recorded = record(request, connection);
  // Logged before any knob delay, so a test sees the request while its answer is still held.
  log_.add(recorded);
  // At most one knob applies per request, looked up by method and decoded path; a positive delay
  // waits on the board, which stop cuts short.
  const std::optional<Knob> knob = knobs_.take(recorded.method, recorded.path);
  if (knob && knob->delay.count() > 0) knobs_.waitFor(knob->delay);

  const std::string host = recorded.header("Host");
  const std::string scheme = connection.secure() ? "https://" : "http://";
  const Exchange exchange{recorded, isPlainHost(host) ? scheme + host : (connection.secure() ? secureOrigin() : origin())};
  // A canned knob reply replaces the endpoint entirely: servesRanges is false and only the knob's
  // own headers are sent.
  Reply reply = knob && knob->reply ? Reply{knob->reply->status, knob->reply->contentType, knob->reply->body, false}
                                    : replyFor(exchange);
  std::string headers;
  for (const auto& [name, value] : knob && knob->reply ? knob->reply->headers : reply.headers) {
    headers += name + ": " + value + "\r\n";
  }
  // A compressing server encodes whatever the client asks, streams the
  // result without a length and ignores ranges.
  const bool gzip = knob && knob->gzipBody;
  if (reply.servesRanges) {
    headers += "Accept-Ranges: bytes\r\n";
    // Ranges are answered here so that a knob can ignore them.
    if (!(knob && (knob->ignoreRange || gzip))) applyRange(recorded.header("Range"), reply, headers);
  }
  // Gzip runs after the range step and takes the place of Content-Length with chunked framing.
  if (gzip) {
    reply.body = gzipEncoded(reply.body);
    headers += "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n";
  } else {
    headers += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  const bool keepAlive = request.clientKeepsAlive();
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  head += headers;
  head += keepAlive ? "Keep-Alive: timeout=5, max=1000\r\n" : "Connection: close\r\n";
  head += "\r\n";
  if (!connection.writeAll(head)) return false;
  // A reply held open by its endpoint is cut as a stalling knob cuts it.
  std::optional<Knob> cut = knob;
  // A matching knob takes precedence; the reply's own stallAfterBytes is used only when no knob
  // matched, through a knob that carries nothing else.
  if (!cut && reply.stallAfterBytes) {
    cut = Knob{};
    cut->stallAfterBytes = reply.stallAfterBytes;
  }
  // For HEAD the head still announces the body's length, but no body bytes are written.
  if (recorded.method != "HEAD" && !sendBody(connection, reply.body, cut, gzip)) return false;
  return keepAlive;
}

Reply RoutedServer::replyFor(const Exchange& exchange) const {
  const RecordedRequest& request = exchange.request;
  if (const Endpoint* endpoint = routes_.find(request.method, request.path)) return (*endpoint)(exchange);
  return fallback_ ? fallback_(exchange) : notFound();
}

void RoutedServer::applyRange(const std::string& rangeHeader, Reply& reply, std::string& headers) {
  if (rangeHeader.empty()) return;
  ByteRange range;
  const size_t total = reply.body.size();
  // E.g. a 1000-byte body with "bytes=0-99" gives range 0..99 inclusive, so substr(0, 100) and
  // status 206; an unsatisfiable range gives 416 with an empty body, and kWholeBody leaves the
  // reply as it was.
  switch (readRange(rangeHeader, total, &range)) {
    case RangeAnswer::kPartial:
      reply.status = 206;
      headers += "Content-Range: " + contentRangeValue(range, total) + "\r\n";
      reply.body = reply.body.substr(range.first, range.last - range.first + 1);
      break;
    case RangeAnswer::kUnsatisfiable:
      reply.status = 416;
      headers += "Content-Range: bytes */" + std::to_string(total) + "\r\n";
      reply.body.clear();
      break;
    case RangeAnswer::kWholeBody:
      break;
  }
}

bool RoutedServer::sendBody(HttpConnection& connection, const std::string& body, const std::optional<Knob>& knob,
                            bool chunked) {
  // In chunked transfer coding every piece goes out framed by its length.
  auto put = [&](std::string_view piece) {
    if (!chunked) return connection.writeAll(piece);
    char size[32];
    // The size line is hexadecimal: a full 65536-byte piece is framed as "10000\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    return connection.writeAll(size) && connection.writeAll(piece) && connection.writeAll("\r\n");
  };
  const bool cutOrHeld = knob && (knob->dropAfterBytes || knob->stallAfterBytes);
  if (!cutOrHeld && !chunked) return connection.writeAll(body);
  // E.g. dropAfterBytes 100 on a 50-byte body gives end 50, so the body goes out whole and the
  // connection is not cut.
  const size_t end = cutOrHeld && knob->dropAfterBytes ? std::min(*knob->dropAfterBytes, body.size()) : body.size();
  size_t offset = 0;
  auto writeUpTo = [&](size_t stop) {
    while (offset < stop) {
      const size_t count = std::min(stop - offset, kWriteChunk);
      if (!put(std::string_view(body).substr(offset, count))) return false;
      offset += count;
    }
    return true;
  };
  // Holds only when the stall point lies before end: stall 10, drop 100 and body 1000 write 10
  // bytes, wait until stalls are released or the server stops, write up to byte 100, then close.
  if (cutOrHeld && knob->stallAfterBytes && *knob->stallAfterBytes < end) {
    if (!writeUpTo(*knob->stallAfterBytes)) return false;
    knobs_.waitWhileStalled();
  }
  if (!writeUpTo(end)) return false;
  // A dropped answer ends the connection in the middle of the body.
  if (end != body.size()) return false;
  // The zero-length chunk ends a chunked body; a dropped body has already returned without it.
  return !chunked || connection.writeAll("0\r\n\r\n");
}

}  // namespace talvenor::serving
