// The stand-in's endpoints: each service of the maker adds its endpoints to
// the routing table (see the add* functions below); files of the package
// host and the web host are served when no endpoint matches.
//
// Thread safety: as the routing table's (routing/routes.h).
#pragma once

#include "routing/routes.h"

namespace talvenor::standin {

using serving::Endpoint;
using serving::Exchange;
using serving::integerField;
using serving::jsonReply;
using serving::jsonText;
using serving::parseJson;
using serving::RecordedRequest;
using serving::Reply;
using serving::Routes;

class OnlineQuestions;
class ServiceData;

// The services, each adding its endpoints.
void addAdminEndpoints(Routes& routes, const ServiceData& data, const OnlineQuestions& questions);
void addBankServiceEndpoints(Routes& routes, const ServiceData& data);
void addWebSiteEndpoints(Routes& routes, const ServiceData& data);
void addEbookEndpoints(Routes& routes, const ServiceData& data);
void addStoreEndpoints(Routes& routes, const ServiceData& data);

}  // namespace talvenor::standin
