/*
 * Serves the data's static web pages by name, with index.html also at the root. Two fixed pages
 * test how a client copes with a stalled load and with a redirect.
 */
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
    routes.add("GET", "/" + name, [&pageText = text](const serving::Exchange&) { return page(pageText); });
    if (name == "index.html") routes.add("GET", "/", [&pageText = text](const serving::Exchange&) { return page(pageText); });
  }
  // A page whose first bytes come and the rest never does.
  routes.add("GET", "/never.html", [](const serving::Exchange&) {
    serving::Reply reply = page("<html><body><p>loading for ever</p></body></html>");
    // Only the first 12 bytes of the body are sent before the reply stalls.
    reply.stallAfterBytes = 12;
    return reply;
  });
  routes.add("GET", "/redirect.html", [](const serving::Exchange& exchange) {
    serving::Reply reply;
    reply.status = 302;
    // The redirect target keeps the request's own origin, so it points back at whichever host and
    // port were asked.
    reply.headers = {{"Location", exchange.origin + "/share.html"}};
    return reply;
  });
}

}  // namespace talvenor::peers
