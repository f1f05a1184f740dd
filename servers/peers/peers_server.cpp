#include "peers/peers_server.h"

#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"

namespace talvenor::peers {

std::string defaultPeerDataDir() { return TALVENOR_PEERS_DATA_DIR; }

std::string defaultPeerGeneratedDir() { return TALVENOR_PEERS_GENERATED_DIR; }

PeersServer::PeersServer() = default;

PeersServer::~PeersServer() = default;

std::unique_ptr<PeersServer> PeersServer::start(const PeersOptions& options, std::string* error) {
  std::unique_ptr<PeersServer> server(new PeersServer());
  server->data_ = PeerData::load(options.dataDir, options.generatedDir, error);
  if (!server->data_) return nullptr;
  serving::Routes routes;
  addPimOpenApiEndpoints(routes, *server->data_);
  addPimScriptPackageEndpoints(routes, *server->data_);
  addPimWebPageEndpoints(routes, *server->data_);
  addTribuApiEndpoints(routes, *server->data_);
  server->server_ = serving::RoutedServer::start(options.host, options.port, std::move(routes), nullptr, error);
  if (!server->server_) return nullptr;
  return server;
}

}  // namespace talvenor::peers
