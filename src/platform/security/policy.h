// A trust policy: the rules a certificate chain is evaluated under. The
// basic X.509 policy checks the chain's signatures, validity dates and CA
// constraints up to a trusted anchor; the SSL policy adds the TLS purpose
// of the leaf and, when a host name is given, that the leaf names the host.
//
// Thread safety: a Policy is immutable.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace talvenor::platform {

class Policy final {
 public:
  enum class Kind { BasicX509, SSL };

  static std::shared_ptr<Policy> createBasicX509() {
    return std::shared_ptr<Policy>(new Policy(Kind::BasicX509, true, std::nullopt));
  }
  // `server`: the chain is a server's (true) or a client's. `hostname`:
  // the DNS name or IP address the leaf must be valid for; none (or an
  // empty name) checks no name.
  static std::shared_ptr<Policy> createSSL(bool server, std::optional<std::string> hostname) {
    return std::shared_ptr<Policy>(new Policy(Kind::SSL, server, std::move(hostname)));
  }

  Kind kind() const { return kind_; }
  bool isServer() const { return server_; }
  const std::optional<std::string>& hostname() const { return hostname_; }

 private:
  Policy(Kind kind, bool server, std::optional<std::string> hostname)
      : kind_(kind), server_(server), hostname_(std::move(hostname)) {}

  Kind kind_;
  bool server_;
  std::optional<std::string> hostname_;
};

using PolicyRef = std::shared_ptr<Policy>;

}  // namespace talvenor::platform
