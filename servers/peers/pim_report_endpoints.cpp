/*
 * Answers GET /report/report with the JSON {"ret": 0} whatever the request carries, so every
 * report is accepted.
 */
#include "peers/peer_endpoints.h"
#include "platform/foundation/collections.h"

namespace talvenor::peers {

void addPimReportEndpoints(serving::Routes& routes) {
  routes.add("GET", "/report/report", [](const serving::Exchange& exchange) {
    return serving::jsonReply(platform::Dictionary::make({{"ret", 0}}), exchange);
  });
}

}  // namespace talvenor::peers
