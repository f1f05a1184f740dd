/*
 * Resolves the origin of every peer service. Each host first takes one shared origin, from the
 * peer variable when it names a valid origin and otherwise the default. Each per-service variable
 * that names a valid origin then replaces just that host. current reads the process environment,
 * while fromLookup accepts any lookup function. hostName and hostAndPort take an origin apart by
 * removing the scheme and then the port, and they handle bracketed IPv6 hosts.
 */
#include "sdk/PimApi/PeerHosts.h"

#include <cstdlib>

namespace talvenor {

namespace {

// An unset variable gives nullopt, but one set to an empty string is returned as it is and left
// for normalizedOrigin to judge.
std::optional<std::string> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The origin a variable names, when it names one.
std::optional<std::string> originOf(const ServiceHosts::Lookup& lookup, const char* variable) {
  // A variable that is set but not accepted by normalizedOrigin counts as absent, so the shared
  // origin stays in place.
  const auto value = lookup(variable);
  return value ? ServiceHosts::normalizedOrigin(*value) : std::nullopt;
}

}  // namespace

PeerHosts::PeerHosts(std::string origin)
    : pimOpenApiHost_(origin),
      pimPackageHost_(origin),
      pimWebHost_(origin),
      pimOAuthHost_(origin),
      tribuOAuthHost_(origin),
      tribuApiHost_(origin),
      chirpApiHost_(origin),
      tribuWidgetHost_(origin),
      tribuGraphHost_(origin),
      tribuPayHost_(origin),
      iraveziChirpOAuthHost_(origin),
      pimReportHost_(origin),
      pimPortalHost_(origin),
      zaverWebHost_(origin),
      pimPresenceHost_(origin),
      pimConnectHost_(std::move(origin)) {}

PeerHosts PeerHosts::current() { return fromLookup(environmentValue); }

PeerHosts PeerHosts::fromLookup(const ServiceHosts::Lookup& lookup) {
  // The overrides below each touch a different member, so their order does not change the result.
  PeerHosts hosts(originOf(lookup, kPeerHostVariable).value_or(kDefaultOrigin));
  if (auto origin = originOf(lookup, kPimOpenApiHostVariable)) hosts.pimOpenApiHost_ = *origin;
  if (auto origin = originOf(lookup, kPimPackageHostVariable)) hosts.pimPackageHost_ = *origin;
  if (auto origin = originOf(lookup, kPimWebHostVariable)) hosts.pimWebHost_ = *origin;
  if (auto origin = originOf(lookup, kPimOAuthHostVariable)) hosts.pimOAuthHost_ = *origin;
  if (auto origin = originOf(lookup, kTribuOAuthHostVariable)) hosts.tribuOAuthHost_ = *origin;
  if (auto origin = originOf(lookup, kTribuApiHostVariable)) hosts.tribuApiHost_ = *origin;
  if (auto origin = originOf(lookup, kChirpApiHostVariable)) hosts.chirpApiHost_ = *origin;
  if (auto origin = originOf(lookup, kTribuWidgetHostVariable)) hosts.tribuWidgetHost_ = *origin;
  if (auto origin = originOf(lookup, kTribuGraphHostVariable)) hosts.tribuGraphHost_ = *origin;
  if (auto origin = originOf(lookup, kTribuPayHostVariable)) hosts.tribuPayHost_ = *origin;
  if (auto origin = originOf(lookup, kIraveziChirpOAuthHostVariable)) hosts.iraveziChirpOAuthHost_ = *origin;
  if (auto origin = originOf(lookup, kPimReportHostVariable)) hosts.pimReportHost_ = *origin;
  if (auto origin = originOf(lookup, kPimPortalHostVariable)) hosts.pimPortalHost_ = *origin;
  if (auto origin = originOf(lookup, kPimPresenceHostVariable)) hosts.pimPresenceHost_ = *origin;
  if (auto origin = originOf(lookup, kPimConnectHostVariable)) hosts.pimConnectHost_ = *origin;
  if (auto origin = originOf(lookup, kZAverWebHostVariable)) hosts.zaverWebHost_ = *origin;
  return hosts;
}

std::string PeerHosts::hostName(const std::string& origin) {
  const std::string hostPort = hostAndPort(origin);
  if (!hostPort.empty() && hostPort.front() == '[') {
    const size_t close = hostPort.find(']');
    return close == std::string::npos ? hostPort : hostPort.substr(1, close - 1);
  }
  return hostPort.substr(0, hostPort.find(':'));
}

std::string PeerHosts::hostAndPort(const std::string& origin) {
  const size_t schemeEnd = origin.find("://");
  // An origin without "://" is treated entirely as host and port, so "localhost:80" is returned
  // unchanged.
  return schemeEnd == std::string::npos ? origin : origin.substr(schemeEnd + 3);
}

}  // namespace talvenor
