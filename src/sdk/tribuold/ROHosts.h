// Where the older Tribu client's services live: the REST API, the OAuth
// server, the widget host, the payment service (the graph host) and the pay
// site, read from the peer hosts (PeerHosts: TALVENOR_TRIBU_API_HOST,
// TALVENOR_TRIBU_OAUTH_HOST, TALVENOR_TRIBU_WIDGET_HOST,
// TALVENOR_TRIBU_GRAPH_HOST, TALVENOR_TRIBU_PAY_HOST). The client keeps its own schemes (plain
// http everywhere but the password grant and the pay pages, which carry
// the access token and go over https) and so takes only the host and port
// of those origins.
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
  // "http://<graph host><path>" or, with secure, "https://...": the
  // payment service, its pay pages and the login page the payments open.
  static std::string graphURL(const std::string& path, bool secure = false);
  // "http://<pay host><path>"
  static std::string payURL(const std::string& path);
};

}  // namespace talvenor
