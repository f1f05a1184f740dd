// The peer platforms' endpoints, each platform adding its own to the
// routing table.
//
// Thread safety: as the routing table's (routing/routes.h).
#pragma once

#include "routing/routes.h"

namespace talvenor::peers {

class PeerData;

// The path below which the Pim open API answers; the rest of the path names
// the call ("/pim/openapi/user/get_user_info").
inline constexpr const char* kPimOpenApiPath = "/pim/openapi/";

// The Pim open API: GET and POST of every call below kPimOpenApiPath,
// answered with the call's reply from the data, or 404 for a call the data
// does not know.
void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data);

}  // namespace talvenor::peers
