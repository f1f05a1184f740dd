/*
 * Answers the Pim OAuth page. answer checks the required fields, then either serves the Pim
 * browser's request with an XOR-encoded token or follows the case set by setCase, minting tokens
 * through newToken. Every minted token is stored under the mutex, so tokens and gave can report
 * them to tests from any thread.
 */
#include "peers/pim_authorizer.h"

#include <algorithm>
#include <cstdio>

#include "peers/peer_endpoints.h"
#include "peers/unreserved_escape.h"
#include "platform/security/random.h"

namespace talvenor::peers {

namespace {

serving::Reply htmlPage(int status, const std::string& body) {
  serving::Reply reply;
  reply.status = status;
  reply.body = "<html><head><title>Pim</title></head><body>" + body + "</body></html>";
  return reply;
}

serving::Reply redirectTo(const std::string& location) {
  serving::Reply reply;
  reply.status = 302;
  reply.headers = {{"Location", location}};
  return reply;
}

serving::Reply refused(const std::string& why) { return htmlPage(403, "<p>refused: " + why + "</p>"); }

}  // namespace

void PimAuthorizer::setCase(Case answer) {
  std::lock_guard lock(mutex_);
  case_ = answer;
}

PimAuthorizer::Case PimAuthorizer::currentCase() const {
  std::lock_guard lock(mutex_);
  return case_;
}

std::vector<std::string> PimAuthorizer::tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

bool PimAuthorizer::gave(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return std::find(tokens_.begin(), tokens_.end(), token) != tokens_.end();
}

// Produces sixteen random bytes as 32 upper-case hex digits. The raw token is recorded before it
// is returned, so gave already knows it when the redirect goes out. The browser path records this
// raw form, not the encoded one.
std::string PimAuthorizer::newToken() {
  const platform::Data bytes = platform::randomBytes(16);
  std::string token;
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", byte);
    token += hex;
  }
  std::lock_guard lock(mutex_);
  tokens_.push_back(token);
  return token;
}

// Each character is XORed with the key character at the same index modulo the key length and
// written as two lower-case hex digits. For token "AB" with key "k", 0x41^0x6B gives 2a and
// 0x42^0x6B gives 29, so the result is "2a29". The key must not be empty; answer refuses an empty
// token_key before calling this.
std::string PimAuthorizer::encodedToken(const std::string& token, const std::string& key) {
  std::string encoded;
  for (std::size_t i = 0; i < token.size(); ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x",
                  static_cast<unsigned char>(token[i]) ^ static_cast<unsigned char>(key[i % key.size()]));
    encoded += hex;
  }
  return encoded;
}

serving::Reply PimAuthorizer::errorPage() { return htmlPage(200, "<p>授权失败</p>"); }

// The browser request is handled before the case is read, so setCase never affects it. pairs
// starts with "&" because it always follows a first fragment parameter. The state is added only
// when the request carries one.
serving::Reply PimAuthorizer::answer(const serving::Exchange& exchange) {
  const auto& request = exchange.request;
  const std::string clientId = request.field("client_id").value_or("");
  const std::string redirect = request.field("redirect_uri").value_or("");
  if (clientId.empty() || redirect.empty()) return refused("client_id and redirect_uri are required");

  // The request's state goes back with the token, as the page's caller
  // checks it.
  const auto state = request.field("state");
  const std::string pairs = "&openid=" + std::string(kOpenId) + "&expires_in=" + std::to_string(kExpiresIn) +
                            (state ? "&state=" + escapedAllButUnreserved(*state) : std::string());
  if (request.field("browser") == "1") {
    const std::string key = request.field("token_key").value_or("");
    const std::string serial = request.field("serial").value_or("");
    if (key.empty() || serial.empty()) return refused("token_key and serial are required");
    return redirectTo(redirect + "#serial=" + serial + "&access_token=" + encodedToken(newToken(), key) + pairs);
  }
  switch (currentCase()) {
    case Case::kSuccess:
      return redirectTo(redirect + "#access_token=" + newToken() + pairs);
    case Case::kCancel:
      return htmlPage(200, "<a href=\"iravezi" + clientId + "://cancel\">取消</a>");
    // The link target is built from the request's origin and the error page path, which
    // addPimAuthorizeEndpoints also routes.
    case Case::kBrowser:
      return htmlPage(200, "<a href=\"auth://browser?redir=" + exchange.origin + kErrorPagePath +
                               "&fall_to_wv=1\">浏览器</a>");
    case Case::kRefuse:
      break;
  }
  return refused("the sign-in was refused");
}

void addPimAuthorizeEndpoints(serving::Routes& routes, PimAuthorizer& authorizer) {
  routes.add("GET", PimAuthorizer::kPath, [&authorizer](const serving::Exchange& exchange) {
    return authorizer.answer(exchange);
  });
  routes.add("GET", PimAuthorizer::kErrorPagePath, [](const serving::Exchange&) { return PimAuthorizer::errorPage(); });
}

}  // namespace talvenor::peers
