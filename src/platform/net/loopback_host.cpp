#include "platform/net/loopback_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <string>

namespace talvenor::platform {

namespace {

bool isLoopbackIPv4(const std::string& text) {
  // inet_aton takes the same shorthand forms the resolver does, so
  // "127.1" and "0x7f.0.0.1", which connect to loopback, count too.
  in_addr address{};
  if (::inet_aton(text.c_str(), &address) == 0) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

bool isLoopbackIPv6(const std::string& text) {
  in6_addr address{};
  if (::inet_pton(AF_INET6, text.c_str(), &address) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&address)) return true;
  return IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // One trailing dot names the same host from the root; two name none.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.find('\0') != std::string_view::npos) return false;
  const std::string name(host);
  if (::strcasecmp(name.c_str(), "localhost") == 0) return true;
  return isLoopbackIPv6(name) || isLoopbackIPv4(name);
}

}  // namespace talvenor::platform
