#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"

namespace talvenor::peers {

void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data) {
  for (const auto& [call, text] : data.openApiReplies()) {
    auto answer = [text](const serving::Exchange&) {
      serving::Reply reply;
      reply.body = text;
      return reply;
    };
    routes.add("GET", "/" + call, answer);
    routes.add("POST", "/" + call, answer);
  }
}

}  // namespace talvenor::peers
