// The stand-in for the maker's services: one HTTP server on loopback that
// answers every base of the application (administration service, question
// bank service, web site, e-book API, second site, store lookup, package
// host), told apart by path, from the data folder kept in the repository
// and the packages and pictures generated at build time.
//
// Tests start it in-process on an ephemeral port, point the service hosts
// at `origin()`, turn knobs, and read what it received. Connections are
// kept alive; "Range" on files is answered with 206 and "Content-Range".
//
// Thread safety: every public method may be called from any thread while
// the server's workers answer requests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/http_listener.h"
#include "http/http_request_reader.h"
#include "standin/knobs.h"
#include "standin/recorded_request.h"
#include "standin/routes.h"

namespace talvenor::standin {

class ServiceData;

// The folders compiled in: the repository's data folder and the build's
// generated folder (packages/ and web/).
std::string defaultDataDir();
std::string defaultGeneratedDir();

struct StandinOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port
  std::string dataDir = defaultDataDir();
  std::string generatedDir = defaultGeneratedDir();
  // More folders laid out like the package host (<bank id>/<part>._.zip),
  // searched before the generated packages: tests add banks of their own.
  std::vector<std::string> extraPackageRoots;
};

class StandinServer final {
 public:
  // Loads the data, binds and starts answering: a client may connect as
  // soon as it returns. On failure (a data folder that cannot be read, a
  // port already taken) answers nullptr and sets `error`.
  static std::unique_ptr<StandinServer> start(const StandinOptions& options, std::string* error);

  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;
  // Stops the server.
  ~StandinServer();

  int port() const { return port_; }
  // "http://<host>:<port>", the value to configure every service host with.
  std::string origin() const;

  // Stops answering and closes the port (later connections are refused);
  // stalled and delayed answers end and idle kept-alive connections are
  // closed, so it returns promptly whatever the timing. Idempotent.
  void stop();

  KnobBoard& knobs() { return knobs_; }
  RequestLog& requests() { return log_; }

 private:
  StandinServer();
  // Answers the requests of one connection until it ends; true when it
  // ended cleanly.
  bool serve(serving::HttpConnection& connection);
  // Records the request, applies the first matching knob and sends the
  // answer; false when the connection must close.
  bool answer(serving::HttpConnection& connection, const serving::HttpRequest& request);
  // The endpoint's reply, else a package or web file, else 404.
  Reply replyFor(const Exchange& exchange) const;
  // Cuts a file reply down to the requested range (206) or to nothing (416),
  // adding its Content-Range to `headers`.
  static void applyRange(const std::string& rangeHeader, Reply& reply, std::string& headers);
  // Sends the body, in pieces when a knob drops or stalls it; false when
  // the connection must close.
  bool sendBody(serving::HttpConnection& connection, const std::string& body, const std::optional<Knob>& knob);

  std::unique_ptr<ServiceData> data_;
  std::unique_ptr<Routes> routes_;
  std::unique_ptr<serving::HttpListener> listener_;
  std::vector<std::string> packageRoots_;
  std::vector<std::string> webRoots_;
  std::string host_;
  int port_ = 0;
  KnobBoard knobs_;
  RequestLog log_;
};

}  // namespace talvenor::standin
