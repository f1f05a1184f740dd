// Server-side HTTP authentication for tests: challenges (401 from a
// server, 407 from a proxy) with the Basic and Digest (RFC 7616) schemes,
// and checks of the credentials a client sent back.
//
// Thread safety: pure functions.
#pragma once

#include <string>

#include "support/http_server/recorded_request.h"
#include "support/http_server/test_response.h"

namespace talvenor::test {

enum class AuthParty { Server, Proxy };  // 401 + WWW-Authenticate, or 407 + Proxy-Authenticate

TestResponse basicChallenge(const std::string& realm, AuthParty party = AuthParty::Server);
// algorithm is "MD5" or "SHA-256"; qop "auth" is offered.
TestResponse digestChallenge(const std::string& realm, const std::string& nonce,
                             const std::string& algorithm = "MD5", AuthParty party = AuthParty::Server);

// Whether the request carries these credentials in "Authorization" (or
// "Proxy-Authorization" for a proxy).
bool carriesBasic(const RecordedRequest& request, const std::string& user, const std::string& password,
                  AuthParty party = AuthParty::Server);
// Recomputes the digest response from the request's own fields, its method
// and the password; the realm and nonce must be the ones challenged with.
bool carriesDigest(const RecordedRequest& request, const std::string& user, const std::string& password,
                   const std::string& realm, const std::string& nonce, AuthParty party = AuthParty::Server);

}  // namespace talvenor::test
