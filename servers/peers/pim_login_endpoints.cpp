#include <cstdlib>

#include "peers/peer_endpoints.h"
#include "peers/pim_token_users.h"
#include "platform/foundation/collections.h"
#include "platform/security/digest.h"

namespace talvenor::peers {

namespace {

constexpr const char* kSaltVariable = "TALVENOR_PIM_LOGIN_SALT";
constexpr const char* kDefaultSalt = "plumvex&kit&wrtyu***58203%%%%%@%@%@vexra7.1";

// The salt format of the setting the application reads too, or the
// platform's own.
std::string saltFormat() {
  const char* value = std::getenv(kSaltVariable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(kDefaultSalt);
}

// The format with "%%" as "%" and each "%@" as the next value.
std::string filled(const std::string& format, const std::vector<std::string>& values) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '%' || format[i + 1] == '@')) {
      text += format[i + 1] == '%' ? std::string("%") : next < values.size() ? values[next++] : std::string();
      ++i;
      continue;
    }
    text += format[i];
  }
  return text;
}

serving::Reply wrapped(const std::string& before, const platform::DictionaryRef& value, const std::string& after) {
  serving::Reply reply;
  reply.body = before + serving::jsonText(platform::Value(value)) + after;
  return reply;
}

// "ret" 0 when the token is known and "encrytoken" is the MD5 of the salt
// filled with the token, the app id ("oauth_consumer_key") and the token's
// open id.
serving::Reply loginStatistics(const serving::Exchange& exchange, const PeerData& data,
                               const PimAuthorizer& authorizer, const std::string& saltFormat) {
  const auto& request = exchange.request;
  const std::string token = request.field("access_token").value_or("");
  const auto user = pimUserForToken(data, authorizer, token);
  const std::string expected =
      user ? platform::digestHex(platform::DigestAlgorithm::MD5,
                                 filled(saltFormat, {token, request.field("oauth_consumer_key").value_or(""),
                                                       user->openId}),
                                 platform::HexCase::Lower)
           : std::string();
  const bool counted = user && request.field("encrytoken") == expected;
  return wrapped("_Callback(",
                 platform::Dictionary::make({{"ret", counted ? 0 : 1}, {"msg", counted ? "" : "login check failed"}}),
                 ");");
}

// The token's open id, or the error of an unknown token.
serving::Reply openIdOfToken(const serving::Exchange& exchange, const PeerData& data,
                             const PimAuthorizer& authorizer) {
  const auto& request = exchange.request;
  const auto user = pimUserForToken(data, authorizer, request.field("access_token").value_or(""));
  const platform::DictionaryRef answer =
      user ? platform::Dictionary::make(
                 {{"client_id", request.field("oauth_consumer_key").value_or("")}, {"openid", user->openId}})
           : platform::Dictionary::make({{"error", 100016}, {"error_description", "access token check failed"}});
  return wrapped("callback( ", answer, " );");
}

}  // namespace

void addPimLoginEndpoints(serving::Routes& routes, const PeerData& data, const PimAuthorizer& authorizer) {
  // The setting is read here, once, on the thread that starts the server:
  // requests are answered on threads of their own, which must not read the
  // environment while the program may change it.
  routes.add("GET", "/user/user_login_statis",
             [&data, &authorizer, salt = saltFormat()](const serving::Exchange& exchange) {
               return loginStatistics(exchange, data, authorizer, salt);
             });
  routes.add("GET", "/oauth2.0/m_me", [&data, &authorizer](const serving::Exchange& exchange) {
    return openIdOfToken(exchange, data, authorizer);
  });
}

}  // namespace talvenor::peers
