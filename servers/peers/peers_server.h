// The stand-in for the peer platforms (Pim, ZAver and the social
// platforms): one HTTP server on loopback that answers the platforms'
// HTTP APIs from the data folder servers/data/peers/ kept in the
// repository, told apart by path. Its port speaks HTTPS beside HTTP, with a
// server certificate the build issues under a test certificate authority
// of its own (servers/peers/tls_maker); a client trusts it only when that
// authority is given to it (TALVENOR_TRUST_ANCHORS for the application). Each platform's endpoints live in a file
// of their own (the add* functions of peer_endpoints.h).
//
// Tests start it in-process on an ephemeral port, point the peer hosts at
// `origin()`, turn knobs (canned replies such as "false" or GB 18030
// bytes, delays, dropped connections) and read what it received.
//
// Thread safety: every public method may be called from any thread while
// the server's workers answer requests.
#pragma once

#include <memory>
#include <string>

#include "routing/routed_server.h"

namespace talvenor::peers {

using serving::CannedReply;
using serving::Knob;
using serving::KnobBoard;
using serving::RecordedRequest;
using serving::RequestLog;

class PeerData;
class PimAuthorizer;
class PimCollector;

// The repository's data folder, compiled in.
std::string defaultPeerDataDir();
// The build's generated data folder (signed script packages), compiled in.
std::string defaultPeerGeneratedDir();
// The build's folder of the HTTPS identity ("server_certificate.der",
// "server_key.der", "test_ca.pem"), compiled in.
std::string defaultPeerTlsDir();
// The test certificate authority's certificate (PEM) in that folder: the
// value for TALVENOR_TRUST_ANCHORS.
std::string defaultPeerTrustAnchorsPath();

struct PeersOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port
  std::string dataDir = defaultPeerDataDir();
  std::string generatedDir = defaultPeerGeneratedDir();
  std::string tlsDir = defaultPeerTlsDir();  // empty: plain HTTP only
};

class PeersServer final {
 public:
  // The port the program listens on by default, and so the port of every
  // default peer host.
  static constexpr int kDefaultPort = 18931;

  // Loads the data, binds and starts answering: a client may connect as
  // soon as it returns. On failure (data that cannot be read, a port
  // already taken) answers nullptr and sets `error`.
  static std::unique_ptr<PeersServer> start(const PeersOptions& options, std::string* error);

  PeersServer(const PeersServer&) = delete;
  PeersServer& operator=(const PeersServer&) = delete;
  // Stops the server.
  ~PeersServer();

  int port() const { return server_->port(); }
  // "http://<host>:<port>", the value to configure every peer host with.
  std::string origin() const { return server_->origin(); }
  // "https://<host>:<port>", the same port over TLS; "" without HTTPS.
  std::string secureOrigin() const { return server_->secureOrigin(); }
  // Stops answering promptly, as serving::RoutedServer::stop. Idempotent.
  void stop() { server_->stop(); }

  KnobBoard& knobs() { return server_->knobs(); }
  // The analytics collector: the batches it read, the reply it gives.
  PimCollector& collector() { return *collector_; }
  // The Pim OAuth page: the case it answers, the tokens it gave.
  PimAuthorizer& pimAuthorizer() { return *pimAuthorizer_; }
  RequestLog& requests() { return server_->requests(); }

 private:
  PeersServer();

  std::unique_ptr<PeerData> data_;
  std::unique_ptr<PimCollector> collector_;
  std::unique_ptr<PimAuthorizer> pimAuthorizer_;
  std::unique_ptr<serving::RoutedServer> server_;
};

}  // namespace talvenor::peers
