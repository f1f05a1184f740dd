/*
 * Serves the data's Pim policy as JSON at one fixed GET path, reading the policy once when the
 * route is added.
 */
#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"

namespace talvenor::peers {

void addPimPolicyEndpoints(serving::Routes& routes, const PeerData& data) {
  routes.add("GET", "/pimconnectopen/openapi/policy_conf", [policy = data.pimPolicy()](const serving::Exchange& exchange) {
    return serving::jsonReply(platform::Value(policy), exchange);
  });
}

}  // namespace talvenor::peers
