// Where the older Tribu client's services live: the REST API, the OAuth
// server and the widget host, read from the peer hosts (PeerHosts:
// TALVENOR_TRIBU_API_HOST, TALVENOR_TRIBU_OAUTH_HOST,
// TALVENOR_TRIBU_WIDGET_HOST). The client keeps its own schemes (plain
// http everywhere but the password grant, which goes over https) and so
// takes only the host and port of those origins.
//
// Thread safety: pure functions reading the environment.
#pragma once

#include <string>

namespace talvenor {

class ROHosts final {
 public:
  ROHosts() = delete;

  // "http://<api host>/restserver.do"
  static std::string restServerURL();
  // "http://<oauth host><path>" or, with secure, "https://...".
  static std::string oauthURL(const std::string& path, bool secure = false);
  // "http://<widget host><path>"
  static std::string widgetURL(const std::string& path);
};

}  // namespace talvenor
