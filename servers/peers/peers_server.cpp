#include "peers/peers_server.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "peers/pim_authorizer.h"
#include "peers/pim_collector.h"

namespace talvenor::peers {

std::string defaultPeerDataDir() { return TALVENOR_PEERS_DATA_DIR; }

std::string defaultPeerGeneratedDir() { return TALVENOR_PEERS_GENERATED_DIR; }

std::string defaultPeerTlsDir() { return TALVENOR_PEERS_TLS_DIR; }

std::string defaultPeerTrustAnchorsPath() { return defaultPeerTlsDir() + "/test_ca.pem"; }

namespace {

// Reads the whole file in binary mode. It gives nullopt only when the file cannot be opened, so an
// empty file gives an empty string.
std::optional<std::string> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The server identity of `folder`; nullptr with `error` set when it is
// missing or unusable.
std::shared_ptr<serving::TlsServerContext> loadTls(const std::string& folder, std::string* error) {
  const auto certificate = fileBytes(folder + "/server_certificate.der");
  const auto key = fileBytes(folder + "/server_key.der");
  if (!certificate || !key) {
    *error = "cannot read the server certificate and key in " + folder;
    return nullptr;
  }
  // Both files were read. Whether they form a usable identity is left to create, which sets
  // `error` on failure.
  return serving::TlsServerContext::create(*certificate, *key, error);
}

}  // namespace

PeersServer::PeersServer() = default;

PeersServer::~PeersServer() = default;

// Each early return frees the partly built server through its unique_ptr. Data, authorizer and
// collector are created before the add* calls that capture references to them.
std::unique_ptr<PeersServer> PeersServer::start(const PeersOptions& options, std::string* error) {
  std::unique_ptr<PeersServer> server(new PeersServer());
  server->data_ = PeerData::load(options.dataDir, options.generatedDir, error);
  if (!server->data_) return nullptr;
  serving::Routes routes;
  server->pimAuthorizer_ = std::make_unique<PimAuthorizer>();
  addPimOpenApiEndpoints(routes, *server->data_, *server->pimAuthorizer_);
  addPimLoginEndpoints(routes, *server->data_, *server->pimAuthorizer_);
  addPimReportEndpoints(routes);
  addPimPresenceEndpoints(routes, *server->data_);
  addPimShareEndpoints(routes, *server->data_);
  addPimPolicyEndpoints(routes, *server->data_);
  addPimScriptPackageEndpoints(routes, *server->data_);
  addPimWebPageEndpoints(routes, *server->data_);
  addTribuApiEndpoints(routes, *server->data_);
  server->collector_ = std::make_unique<PimCollector>();
  addPimCollectorEndpoints(routes, *server->collector_);
  addOAuthEndpoints(routes, *server->data_);
  addTribuRestEndpoints(routes, *server->data_);
  addTribuPayEndpoints(routes, *server->data_);
  addPimAuthorizeEndpoints(routes, *server->pimAuthorizer_);
  std::shared_ptr<serving::TlsServerContext> tls;
  // An empty folder means plain HTTP only. A named folder that cannot be loaded fails the start
  // rather than falling back to HTTP.
  if (!options.tlsDir.empty()) {
    tls = loadTls(options.tlsDir, error);
    if (!tls) return nullptr;
  }
  server->server_ =
      serving::RoutedServer::start(options.host, options.port, std::move(routes), nullptr, error, std::move(tls));
  if (!server->server_) return nullptr;
  return server;
}

}  // namespace talvenor::peers
