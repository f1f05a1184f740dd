// The Pim platform's OAuth authorisation page on the peer stand-in, GET
// "/oauth2.0/m_authorize". In the page (no "browser") it answers by the
// case a test or the runner chose:
//
//   kSuccess  a 302 to the caller's "redirect_uri" with
//             "#access_token=..&openid=..&expires_in=3600&state=.." (the
//             request's "state", when it has one)
//   kCancel   a page with the link "取消" to "iravezi<client_id>://cancel"
//   kBrowser  a page with the link "浏览器" to
//             "auth://browser?redir=<origin>/oauth2.0/error.html&fall_to_wv=1"
//   kRefuse   403 with a page saying so
//
// With "browser" "1" (the Pim browser's request) it answers a 302 to the
// "redirect_uri" with "#serial=..&access_token=..&openid=..&expires_in=3600"
// (and the request's "state"),
// the token sent as each character XOR the "token_key"'s at the same place
// (the key repeated) in two lower-case hex digits. A request without
// "client_id" or "redirect_uri" (or, for the browser, "token_key" or
// "serial") is refused. It keeps every token it gave.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "routing/routes.h"

namespace talvenor::peers {

class PimAuthorizer final {
 public:
  static constexpr const char* kPath = "/oauth2.0/m_authorize";
  static constexpr const char* kErrorPagePath = "/oauth2.0/error.html";
  static constexpr const char* kOpenId = "6A1F0C4E9B2D8753A1F0C4E9B2D87530";
  static constexpr int kExpiresIn = 3600;

  enum class Case { kSuccess, kCancel, kBrowser, kRefuse };

  void setCase(Case answer);
  Case currentCase() const;
  // The tokens given, oldest first.
  std::vector<std::string> tokens() const;
  // Whether the page gave `token`.
  bool gave(const std::string& token) const;

  serving::Reply answer(const serving::Exchange& exchange);
  static serving::Reply errorPage();

  // The token as the browser reply carries it.
  static std::string encodedToken(const std::string& token, const std::string& key);

 private:
  std::string newToken();

  mutable std::mutex mutex_;
  Case case_ = Case::kSuccess;
  std::vector<std::string> tokens_;
};

}  // namespace talvenor::peers
