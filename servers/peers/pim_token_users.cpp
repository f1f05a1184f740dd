/*
 * Resolves an access token to a Pim user. The data's 'tokens' table is tried first; failing that,
 * a token the authorizer gave maps to the data's 'web_user' under the authorizer's fixed open id.
 * A token listed in the table wins even if the authorizer also gave it.
 */
#include "peers/pim_token_users.h"

#include "peers/peer_data.h"
#include "peers/pim_authorizer.h"

namespace talvenor::peers {

namespace {

PimTokenUser userOf(const platform::DictionaryRef& entry, std::string openId) {
  return {std::move(openId), entry->objectForKey("nickname"), entry->objectForKey("permissions").asArray()};
}

}  // namespace

std::optional<PimTokenUser> pimUserForToken(const PeerData& data, const PimAuthorizer& authorizer,
                                            const std::string& token) {
  const auto tokens = data.pim()->objectForKey("tokens").asDictionary();
  if (const auto entry = tokens ? tokens->objectForKey(token).asDictionary() : nullptr) {
    return userOf(entry, entry->stringForKey("openid"));
  }
  const auto webUser = data.pim()->objectForKey("web_user").asDictionary();
  if (webUser && authorizer.gave(token)) return userOf(webUser, PimAuthorizer::kOpenId);
  return std::nullopt;
}

}  // namespace talvenor::peers
