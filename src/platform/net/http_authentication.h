// An HTTP authentication object: what a 401 (server) or 407 (proxy)
// response asks for, and the application of a credential dictionary to a
// later request message (the Authorization or Proxy-Authorization header).
//
// Schemes: Basic and Digest (RFC 7616: MD5, MD5-sess, SHA-256,
// SHA-256-sess, qop "auth") are carried here. NTLM and Negotiate are
// refused: a response offering only those yields no object, which callers
// treat as "cannot create an authentication object from the response".
// When a response offers several schemes, Digest is preferred to Basic.
//
// Validity: an object is valid until credentials applied through it have
// been answered by another challenge from the same party; it is then
// invalid with the reason "user name or password rejected", and the caller
// makes a new object from the latest response.
//
// Thread safety: needs external synchronization.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/http_message.h"

namespace talvenor::platform {

inline constexpr std::string_view kCFHTTPAuthenticationSchemeBasic = "Basic";
inline constexpr std::string_view kCFHTTPAuthenticationSchemeDigest = "Digest";
inline constexpr std::string_view kCFHTTPAuthenticationSchemeNTLM = "NTLM";
inline constexpr std::string_view kCFHTTPAuthenticationSchemeNegotiate = "Negotiate";

// Keys of a credential dictionary.
inline constexpr std::string_view kCFHTTPAuthenticationUsername = "kCFHTTPAuthenticationUsername";
inline constexpr std::string_view kCFHTTPAuthenticationPassword = "kCFHTTPAuthenticationPassword";
inline constexpr std::string_view kCFHTTPAuthenticationAccountDomain = "kCFHTTPAuthenticationAccountDomain";

// The stream-layer error domain and the codes an invalid object reports.
inline constexpr std::string_view kCFStreamErrorDomainHTTP = "kCFStreamErrorDomainHTTP";
inline constexpr long kCFStreamErrorHTTPAuthenticationTypeUnsupported = -1000;
inline constexpr long kCFStreamErrorHTTPAuthenticationBadUserName = -1001;
inline constexpr long kCFStreamErrorHTTPAuthenticationBadPassword = -1002;

class HTTPAuthentication final : public std::enable_shared_from_this<HTTPAuthentication> {
 public:
  // From a 401 or 407 response; nullptr when it carries no challenge this
  // layer can answer.
  static std::shared_ptr<HTTPAuthentication> createFromResponse(const HTTPMessage& response);

  // "Basic" or "Digest".
  const std::string& method() const { return scheme_; }
  // The realm named by the challenge ("" when none).
  std::string realm() const;
  bool isProxy() const { return proxy_; }
  // False once applied credentials met another challenge; *why then says
  // which reason (nullptr allowed).
  bool isValid(ErrorRef* why = nullptr) const;
  bool requiresUserNameAndPassword() const { return true; }
  bool requiresAccountDomain() const { return false; }

  // Adds the Authorization (or Proxy-Authorization) header for the
  // credentials to the request. False when the dictionary lacks a user name
  // or password, or the message is not a request.
  bool applyCredentials(HTTPMessage& request, const Dictionary& credentials);

  // How the server answered a request the object was applied to (read
  // streams report it): another challenge from the same party makes the
  // object invalid.
  void noteResponse(const HTTPMessage& response);

 private:
  HTTPAuthentication() = default;
  std::string digestHeader(const HTTPMessage& request, const std::string& user, const std::string& password);

  std::string scheme_;
  bool proxy_ = false;
  std::map<std::string, std::string> parameters_;  // lower-case names
  int applications_ = 0;
  bool rejected_ = false;
  unsigned nonceCount_ = 0;
};

using HTTPAuthenticationRef = std::shared_ptr<HTTPAuthentication>;

// The challenges of a header value such as `Digest realm="a", Basic
// realm="b"`: each scheme (as written) with its parameters (lower-case
// names, unquoted values).
std::vector<std::pair<std::string, std::map<std::string, std::string>>> parseAuthenticationChallenges(
    std::string_view headerValue);

}  // namespace talvenor::platform
