// Which Pim user an access token names on the peer stand-in: a token of
// pim.json's "tokens" (each with its open id, nickname and permissions), or
// one the OAuth page gave, which names the data's "web_user" under the
// page's open id.
//
// Thread safety: as PimAuthorizer's (any thread).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"

namespace talvenor::peers {

class PeerData;
class PimAuthorizer;

struct PimTokenUser {
  std::string openId;
  platform::Value nickname;
  platform::ArrayRef permissions;
};

// None for a token the platform does not know.
std::optional<PimTokenUser> pimUserForToken(const PeerData& data, const PimAuthorizer& authorizer,
                                            const std::string& token);

}  // namespace talvenor::peers
