// Where the peer platforms live: one setting for all, one per host, and
// values that are not origins ignored.
#include "sdk/PimApi/PeerHosts.h"

#include <gtest/gtest.h>

#include <map>

namespace talvenor {
namespace {

// The hosts an environment of these variables gives.
PeerHosts hostsFrom(const std::map<std::string, std::string>& environment) {
  // fromLookup takes a function from variable name to optional value; this one answers from the
  // map and returns nullopt for names it lacks, the same as an unset variable.
  return PeerHosts::fromLookup([&](std::string_view name) -> std::optional<std::string> {
    auto it = environment.find(std::string(name));
    return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
  });
}

// Each host takes its own variable first, then TALVENOR_PEER_HOST, then kDefaultOrigin. A value
// counts only if it is an http or https origin. A trailing slash is dropped, but a path or another
// scheme means the value is skipped and the next source is used.
TEST(PeerHostsTest, SpecificWinsOverCommonWhichWinsOverTheDefault) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* openApiHost;
    const char* packageHost;
    const char* webHost;
  };
  // In the "not an origin is ignored" case, the skipped values fall through to the default,
  // because no common variable is set.
  const Case cases[] = {
      {"default", {}, "http://127.0.0.1:18931", "http://127.0.0.1:18931", "http://127.0.0.1:18931"},
      {"common",
       {{"TALVENOR_PEER_HOST", "https://peers.example:8443/"}},
       "https://peers.example:8443",
       "https://peers.example:8443",
       "https://peers.example:8443"},
      {"specific",
       {{"TALVENOR_PEER_HOST", "http://a.example"}, {"TALVENOR_PIM_API_HOST", "https://b.example"}},
       "https://b.example",
       "http://a.example",
       "http://a.example"},
      {"specific package host",
       {{"TALVENOR_PEER_HOST", "http://a.example"},
        {"TALVENOR_PIM_PACKAGE_HOST", "https://pkg.example"},
        {"TALVENOR_PIM_WEB_HOST", "https://web.example"}},
       "http://a.example",
       "https://pkg.example",
       "https://web.example"},
      {"not an origin is ignored",
       {{"TALVENOR_PIM_API_HOST", "https://b.example/path"}, {"TALVENOR_PIM_PACKAGE_HOST", "file:///x"}},
       "http://127.0.0.1:18931",
       "http://127.0.0.1:18931",
       "http://127.0.0.1:18931"},
      {"not http is ignored", {{"TALVENOR_PEER_HOST", "ftp://a.example"}}, "http://127.0.0.1:18931",
       "http://127.0.0.1:18931", "http://127.0.0.1:18931"},
      {"scheme and host in any case",
       {{"TALVENOR_PEER_HOST", "http://a.example"}, {"TALVENOR_PIM_API_HOST", "HTTPS://Api.Pim.EXAMPLE:8443"}},
       "https://api.pim.example:8443",
       "http://a.example",
       "http://a.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PeerHosts hosts = hostsFrom(c.environment);
    EXPECT_EQ(hosts.pimOpenApiHost(), c.openApiHost);
    // The Open API base is the host with one slash appended.
    EXPECT_EQ(hosts.pimOpenApiBase(), std::string(c.openApiHost) + "/");
    EXPECT_EQ(hosts.pimPackageHost(), c.packageHost);
    EXPECT_EQ(hosts.pimWebHost(), c.webHost);
  }
}

// TALVENOR_PIM_OAUTH_HOST sets only the OAuth host; its scheme and host name are lowercased, its
// port is kept, and the OAuth base adds the oauth2.0 path with a closing slash.
TEST(PeerHostsTest, AnOAuthHostInCapitalsIsTheOAuthHostNotThePeerHost) {
  const PeerHosts hosts =
      hostsFrom({{"TALVENOR_PEER_HOST", "http://127.0.0.1:18931"}, {"TALVENOR_PIM_OAUTH_HOST", "HTTPS://LocalHost:8443"}});
  EXPECT_EQ(hosts.pimOAuthHost(), "https://localhost:8443");
  EXPECT_EQ(hosts.pimOAuthBase(), "https://localhost:8443/oauth2.0/");
  EXPECT_EQ(hosts.pimOpenApiHost(), "http://127.0.0.1:18931");
}

// The graph value's trailing slash is stripped as for any origin. The pay value is no origin, so
// it falls back to the common one, as the unset OAuth and API variables do.
TEST(PeerHostsTest, TheSocialPlatformsHostsFollowTheSameRules) {
  const std::map<std::string, std::string> environment{{"TALVENOR_PEER_HOST", "http://a.example:81"},
                                                       {"TALVENOR_CHIRP_API_HOST", "https://chirp.example"},
                                                       {"TALVENOR_TRIBU_GRAPH_HOST", "http://graph.example:8080/"},
                                                       {"TALVENOR_TRIBU_PAY_HOST", "not an origin"}};
  const PeerHosts hosts = hostsFrom(environment);
  EXPECT_EQ(hosts.tribuOAuthHost(), "http://a.example:81");
  EXPECT_EQ(hosts.tribuApiHost(), "http://a.example:81");
  EXPECT_EQ(hosts.chirpApiHost(), "https://chirp.example");
  EXPECT_EQ(hosts.tribuGraphHost(), "http://graph.example:8080");
  EXPECT_EQ(hosts.tribuPayHost(), "http://a.example:81");  // a value that is no origin is ignored
  // A default-constructed PeerHosts gives kDefaultOrigin for the hosts checked here.
  EXPECT_EQ(PeerHosts().chirpApiHost(), PeerHosts::kDefaultOrigin);
  EXPECT_EQ(PeerHosts().tribuPayHost(), PeerHosts::kDefaultOrigin);
}

TEST(PeerHostsTest, TheReportAndPortalHostsFollowTheSameRulesAndTheProbeTakesTheHostName) {
  const std::map<std::string, std::string> environment{{"TALVENOR_PEER_HOST", "http://a.example:81"},
                                                       {"TALVENOR_PIM_PORTAL_HOST", "https://portal.example:8443"},
                                                       {"TALVENOR_PIM_REPORT_HOST", "not an origin"}};
  const PeerHosts hosts = hostsFrom(environment);
  EXPECT_EQ(hosts.pimReportHost(), "http://a.example:81");
  EXPECT_EQ(hosts.pimPortalHost(), "https://portal.example:8443");
  // hostName drops the scheme and port and keeps only the host.
  EXPECT_EQ(PeerHosts::hostName(hosts.pimPortalHost()), "portal.example");
  EXPECT_EQ(PeerHosts::hostName("http://127.0.0.1:18931"), "127.0.0.1");
  // The brackets around an IPv6 literal are removed as well.
  EXPECT_EQ(PeerHosts::hostName("http://[::1]:18931"), "::1");
  EXPECT_EQ(PeerHosts::hostName("https://pim.example"), "pim.example");
}

TEST(PeerHostsTest, ThePresenceAndConnectHostsFollowTheSameRules) {
  const std::map<std::string, std::string> environment{{"TALVENOR_PEER_HOST", "http://a.example:81"},
                                                       {"TALVENOR_PIM_PRESENCE_HOST", "https://online.example"},
                                                       {"TALVENOR_PIM_CONNECT_HOST", "connect.example/x"}};
  const PeerHosts hosts = hostsFrom(environment);
  EXPECT_EQ(hosts.pimPresenceHost(), "https://online.example");
  // The connect value has no scheme, so it is no origin and the common host is used instead.
  EXPECT_EQ(hosts.pimConnectHost(), "http://a.example:81");
  EXPECT_EQ(PeerHosts().pimConnectHost(), PeerHosts::kDefaultOrigin);
}

TEST(PeerHostsTest, TheZAverWebHostFollowsTheSameRules) {
  EXPECT_EQ(hostsFrom({{"TALVENOR_PEER_HOST", "http://a.example:81"}}).zaverWebHost(), "http://a.example:81");
  EXPECT_EQ(hostsFrom({{"TALVENOR_ZAVER_WEB_HOST", "http://web.zaver.example"}}).zaverWebHost(),
            "http://web.zaver.example");
  // A value without a scheme is skipped, and with no common variable set the default origin
  // remains.
  EXPECT_EQ(hostsFrom({{"TALVENOR_ZAVER_WEB_HOST", "web.zaver.example"}}).zaverWebHost(), PeerHosts::kDefaultOrigin);
}

}  // namespace
}  // namespace talvenor
