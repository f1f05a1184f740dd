#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"

namespace talvenor::peers {

namespace {

serving::Reply page(const std::string& text) {
  serving::Reply reply;
  reply.body = text;
  return reply;
}

}  // namespace

void addPimWebPageEndpoints(serving::Routes& routes, const PeerData& data) {
  for (const auto& [name, text] : data.webPages()) {
    routes.add("GET", "/" + name, [&text](const serving::Exchange&) { return page(text); });
    if (name == "index.html") routes.add("GET", "/", [&text](const serving::Exchange&) { return page(text); });
  }
  routes.add("GET", "/redirect.html", [](const serving::Exchange& exchange) {
    serving::Reply reply;
    reply.status = 302;
    reply.headers = {{"Location", exchange.origin + "/share.html"}};
    return reply;
  });
}

}  // namespace talvenor::peers
