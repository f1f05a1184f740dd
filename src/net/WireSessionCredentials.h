// One entry of the request engine's session credential stores: credentials
// that worked for a server (by URL, scheme and realm) or a proxy (by host
// and port) during this run, with the authentication object they were
// applied through.
//
// Thread safety: entries are not changed after they are stored; the stores
// themselves are guarded by the session-credential lock.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/net/http_authentication.h"

namespace talvenor {

struct WireSessionCredentials {
  // The credential map (user name, password and, for NTLM, domain). The
  // stores identify an entry by this very object.
  platform::DictionaryRef credentials;
  // Absent for entries stored after a pre-emptive Basic exchange.
  platform::HTTPAuthenticationRef authentication;
  std::string authenticationScheme;
  // Server entries.
  std::optional<platform::URL> url;
  std::optional<std::string> authenticationRealm;
  // Proxy entries.
  std::string host;
  int port = 0;
};

}  // namespace talvenor
