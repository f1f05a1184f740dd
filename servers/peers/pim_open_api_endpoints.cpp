#include "peers/peer_data.h"
#include "peers/peer_endpoints.h"
#include "peers/pim_token_users.h"
#include "platform/foundation/collections.h"

namespace talvenor::peers {

namespace {

constexpr const char* kUserInfoCall = "user/get_user_info";
constexpr const char* kSetUserFaceCall = "user/set_user_face";

// The permission a call needs: the last segment of its path.
std::string permissionOf(const std::string& call) {
  const std::size_t slash = call.rfind('/');
  return slash == std::string::npos ? call : call.substr(slash + 1);
}

serving::Reply errorReply(long long ret, const char* msg, const serving::Exchange& exchange) {
  return serving::jsonReply(platform::Dictionary::make({{"ret", ret}, {"msg", msg}}), exchange);
}

// The data's reply as it stands.
serving::Reply plainReply(const std::string& text) {
  serving::Reply reply;
  reply.body = text;
  return reply;
}

// One open-API call. Without a token the data's reply answers as it
// stands. With one, the token must be known (else 100016) and hold the
// call's permission (else 100030); then the data's reply answers, the
// profile carrying the token's user's nickname and the avatar upload
// needing its picture part.
serving::Reply answerCall(const serving::Exchange& exchange, const PeerData& data, const PimAuthorizer& authorizer,
                          const std::string& call, const std::string& text) {
  const std::optional<std::string> token = exchange.request.field("access_token");
  if (!token) return plainReply(text);
  const auto user = pimUserForToken(data, authorizer, *token);
  if (!user) return errorReply(100016, "access token check failed", exchange);
  if (!user->permissions || !user->permissions->containsObject(platform::Value(permissionOf(call)))) {
    return errorReply(100030, "permission denied", exchange);
  }
  if (call == kUserInfoCall) {
    return serving::jsonReply(
        platform::Dictionary::make({{"ret", 0}, {"msg", ""}, {"nickname", user->nickname}}),
        exchange);
  }
  if (call == kSetUserFaceCall && !exchange.request.field("picture")) {
    return errorReply(100001, "picture missing", exchange);
  }
  return plainReply(text);
}

}  // namespace

void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data, const PimAuthorizer& authorizer) {
  for (const auto& [call, text] : data.openApiReplies()) {
    serving::Endpoint answer = [call = call, text = text, &data, &authorizer](const serving::Exchange& exchange) {
      return answerCall(exchange, data, authorizer, call, text);
    };
    routes.add("GET", "/" + call, answer);
    routes.add("POST", "/" + call, answer);
  }
}

}  // namespace talvenor::peers
