/*
 * Builds each Tribu service URL by joining a fixed scheme, the host and port that PeerHosts gives
 * for that service, and the path. Each call asks PeerHosts::current() afresh, so this file caches
 * nothing.
 */
#include "sdk/tribuold/ROHosts.h"

#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

std::string ROHosts::restServerURL() {
  // The REST endpoint's path is fixed; callers supply no path.
  return "http://" + PeerHosts::hostAndPort(PeerHosts::current().tribuApiHost()) + "/restserver.do";
}

std::string ROHosts::oauthURL(const std::string& path, bool secure) {
  // The secure flag changes only the scheme; the host and path stay the same.
  return (secure ? "https://" : "http://") + PeerHosts::hostAndPort(PeerHosts::current().tribuOAuthHost()) + path;
}

std::string ROHosts::widgetURL(const std::string& path) {
  return "http://" + PeerHosts::hostAndPort(PeerHosts::current().tribuWidgetHost()) + path;
}

std::string ROHosts::graphURL(const std::string& path, bool secure) {
  return (secure ? "https://" : "http://") + PeerHosts::hostAndPort(PeerHosts::current().tribuGraphHost()) + path;
}

std::string ROHosts::payURL(const std::string& path) {
  return "http://" + PeerHosts::hostAndPort(PeerHosts::current().tribuPayHost()) + path;
}

}  // namespace talvenor
