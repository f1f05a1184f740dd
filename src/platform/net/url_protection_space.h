// A protection space: the server (or proxy) and realm that a credential is
// for, with the authentication method. A server-trust space also carries
// the Trust made from the chain the server presented.
//
// Thread safety: immutable after creation; may be shared.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/security/trust.h"

namespace talvenor::platform {

inline constexpr std::string_view NSURLProtectionSpaceHTTP = "http";
inline constexpr std::string_view NSURLProtectionSpaceHTTPS = "https";
inline constexpr std::string_view NSURLProtectionSpaceHTTPProxy = "http";
inline constexpr std::string_view NSURLProtectionSpaceHTTPSProxy = "https";
inline constexpr std::string_view NSURLProtectionSpaceSOCKSProxy = "SOCKS";

inline constexpr std::string_view NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr std::string_view NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr std::string_view NSURLAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
inline constexpr std::string_view NSURLAuthenticationMethodNTLM = "NSURLAuthenticationMethodNTLM";
inline constexpr std::string_view NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
inline constexpr std::string_view NSURLAuthenticationMethodClientCertificate =
    "NSURLAuthenticationMethodClientCertificate";

class URLProtectionSpace final {
 public:
  // A server's space; protocol is "http" or "https".
  URLProtectionSpace(std::string host, int port, std::string protocol, std::optional<std::string> realm,
                     std::string authenticationMethod = std::string(NSURLAuthenticationMethodDefault))
      : host_(std::move(host)),
        port_(port),
        protocol_(std::move(protocol)),
        realm_(std::move(realm)),
        method_(std::move(authenticationMethod)) {}
  // A proxy's space; proxyType is "http", "https" or "SOCKS".
  static URLProtectionSpace proxy(std::string host, int port, std::string proxyType, std::optional<std::string> realm,
                                  std::string authenticationMethod = std::string(NSURLAuthenticationMethodDefault)) {
    URLProtectionSpace space(std::move(host), port, std::move(proxyType), std::move(realm),
                             std::move(authenticationMethod));
    space.isProxy_ = true;
    return space;
  }
  // The space of a server-trust challenge.
  static URLProtectionSpace serverTrust(std::string host, int port, std::shared_ptr<Trust> trust) {
    URLProtectionSpace space(std::move(host), port, std::string(NSURLProtectionSpaceHTTPS), std::nullopt,
                             std::string(NSURLAuthenticationMethodServerTrust));
    space.trust_ = std::move(trust);
    return space;
  }

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  // For a server, its protocol; for a proxy, nullopt-like empty.
  std::string protocol() const { return isProxy_ ? std::string() : protocol_; }
  std::string proxyType() const { return isProxy_ ? protocol_ : std::string(); }
  bool isProxy() const { return isProxy_; }
  const std::optional<std::string>& realm() const { return realm_; }
  const std::string& authenticationMethod() const { return method_; }
  bool receivesCredentialSecurely() const {
    return protocol_ == NSURLProtectionSpaceHTTPS || method_ == NSURLAuthenticationMethodHTTPDigest;
  }
  // The peer's chain, for a server-trust space; nullptr otherwise.
  const std::shared_ptr<Trust>& serverTrust() const { return trust_; }

  // Equal host (any case), port, protocol or proxy type, realm and method.
  bool operator==(const URLProtectionSpace& other) const;

 private:
  std::string host_;
  int port_;
  std::string protocol_;
  std::optional<std::string> realm_;
  std::string method_;
  bool isProxy_ = false;
  std::shared_ptr<Trust> trust_;
};

}  // namespace talvenor::platform
