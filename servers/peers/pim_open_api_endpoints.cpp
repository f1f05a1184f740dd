#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"

namespace talvenor::peers {

void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data) {
  auto answer = [&data](const serving::Exchange& exchange) {
    const std::string call = exchange.request.path.substr(std::string(kPimOpenApiPath).size());
    const std::optional<std::string> text = data.openApiReply(call);
    if (!text) return serving::notFound();
    serving::Reply reply;
    reply.body = *text;
    return reply;
  };
  routes.addPrefix("GET", kPimOpenApiPath, answer);
  routes.addPrefix("POST", kPimOpenApiPath, answer);
}

}  // namespace talvenor::peers
