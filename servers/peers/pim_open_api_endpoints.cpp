#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "platform/foundation/collections.h"

namespace talvenor::peers {

namespace {

constexpr const char* kUserInfoCall = "user/get_user_info";

// The user's profile for a known token that holds the permission, 100030
// for one without it, 100016 for a token the platform does not know; a
// call without a token gets the data's reply (`plain`).
serving::Reply userInfo(const serving::Exchange& exchange, const platform::DictionaryRef& pim,
                        const std::string& plain) {
  const std::optional<std::string> token = exchange.request.field("access_token");
  if (!token) {
    serving::Reply reply;
    reply.body = plain;
    return reply;
  }
  const auto tokens = pim->objectForKey("tokens").asDictionary();
  const auto user = tokens ? tokens->objectForKey(*token).asDictionary() : nullptr;
  if (!user) {
    return serving::jsonReply(platform::Dictionary::make({{"ret", 100016}, {"msg", "access token check failed"}}),
                              exchange);
  }
  const auto permissions = user->objectForKey("permissions").asArray();
  if (!permissions || !permissions->containsObject(platform::Value("get_user_info"))) {
    return serving::jsonReply(platform::Dictionary::make({{"ret", 100030}, {"msg", "permission denied"}}), exchange);
  }
  return serving::jsonReply(
      platform::Dictionary::make({{"ret", 0}, {"msg", ""}, {"nickname", user->objectForKey("nickname")}}), exchange);
}

}  // namespace

void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data) {
  for (const auto& [call, text] : data.openApiReplies()) {
    serving::Endpoint answer = [text](const serving::Exchange&) {
      serving::Reply reply;
      reply.body = text;
      return reply;
    };
    if (call == kUserInfoCall) {
      answer = [text, pim = data.pim()](const serving::Exchange& exchange) { return userInfo(exchange, pim, text); };
    }
    routes.add("GET", "/" + call, answer);
    routes.add("POST", "/" + call, answer);
  }
}

}  // namespace talvenor::peers
