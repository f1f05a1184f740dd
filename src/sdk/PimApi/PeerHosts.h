// Where the peer platforms' services live (Pim, ZAver and the social
// platforms). Every host is an origin, as the maker's service hosts are
// (ServiceHosts), read from the process environment:
//
//   TALVENOR_PEER_HOST           one origin for every peer host at once
//   TALVENOR_PIM_API_HOST        the Pim open API ("<origin>/user/...")
//   TALVENOR_PIM_PACKAGE_HOST    the Pim script package service
//                                ("<origin>/pub/check_bizup")
//   TALVENOR_PIM_WEB_HOST        the Pim web-page host (the base of the
//                                SDK's local pages)
//   TALVENOR_PIM_OAUTH_HOST      the Pim OAuth pages ("/oauth2.0/...")
//   TALVENOR_TRIBU_OAUTH_HOST    the Tribu OAuth pages ("/oauth/...")
//   TALVENOR_TRIBU_API_HOST      the Tribu API ("/v2/...")
//   TALVENOR_CHIRP_API_HOST      the Tarra Chirp open API ("/2/...")
//   TALVENOR_TRIBU_WIDGET_HOST   the Tribu widget pages ("/dialog/...")
//   TALVENOR_TRIBU_GRAPH_HOST    the Tribu payment service ("/spay/...") and
//                                the login page the payments open
//   TALVENOR_TRIBU_PAY_HOST      the Tribu pay site (its deposit page)
//   TALVENOR_IRAVEZI_CHIRP_OAUTH_HOST  the Iravezi Chirp OAuth server
//                                ("/cgi-bin/oauth2/...")
//   TALVENOR_PIM_REPORT_HOST     the Pim usage-report service
//                                ("<origin>/report/report")
//   TALVENOR_PIM_PORTAL_HOST     the Pim portal, whose host name the SDK
//                                probes for reachability
//   TALVENOR_PIM_PRESENCE_HOST   the Pim presence service ("<origin>/getonline")
//   TALVENOR_PIM_CONNECT_HOST    the Pim connect service
//                                ("<origin>/pimconnectopen/upload_share_image")
//   TALVENOR_ZAVER_WEB_HOST      the ZAver web origin, whose web storage
//                                receives the single sign-on's token
//
// A specific variable wins over TALVENOR_PEER_HOST, which wins over the
// default: the local stand-in for the peer platforms on
// http://127.0.0.1:18931. A value that is not an origin (as
// ServiceHosts::normalizedOrigin reads it) stops the launch
// (LaunchSettings); read here all the same, it is passed over.
// Production values are the platforms' https origins.
//
// Thread safety: PeerHosts is a plain value; `current()` reads the
// environment on every call (REQUIRES: nothing changes the environment
// while another thread reads it).
#pragma once

#include <string>

#include "net/ServiceHosts.h"

namespace talvenor {

class PeerHosts final {
 public:
  static constexpr const char* kDefaultOrigin = "http://127.0.0.1:18931";

  static constexpr const char* kPeerHostVariable = "TALVENOR_PEER_HOST";
  static constexpr const char* kPimOpenApiHostVariable = "TALVENOR_PIM_API_HOST";
  static constexpr const char* kPimPackageHostVariable = "TALVENOR_PIM_PACKAGE_HOST";
  static constexpr const char* kPimWebHostVariable = "TALVENOR_PIM_WEB_HOST";
  static constexpr const char* kPimOAuthHostVariable = "TALVENOR_PIM_OAUTH_HOST";
  static constexpr const char* kTribuOAuthHostVariable = "TALVENOR_TRIBU_OAUTH_HOST";
  static constexpr const char* kTribuApiHostVariable = "TALVENOR_TRIBU_API_HOST";
  static constexpr const char* kChirpApiHostVariable = "TALVENOR_CHIRP_API_HOST";
  static constexpr const char* kTribuWidgetHostVariable = "TALVENOR_TRIBU_WIDGET_HOST";
  static constexpr const char* kTribuGraphHostVariable = "TALVENOR_TRIBU_GRAPH_HOST";
  static constexpr const char* kTribuPayHostVariable = "TALVENOR_TRIBU_PAY_HOST";
  static constexpr const char* kIraveziChirpOAuthHostVariable = "TALVENOR_IRAVEZI_CHIRP_OAUTH_HOST";
  static constexpr const char* kPimReportHostVariable = "TALVENOR_PIM_REPORT_HOST";
  static constexpr const char* kPimPortalHostVariable = "TALVENOR_PIM_PORTAL_HOST";
  static constexpr const char* kPimPresenceHostVariable = "TALVENOR_PIM_PRESENCE_HOST";
  static constexpr const char* kPimConnectHostVariable = "TALVENOR_PIM_CONNECT_HOST";
  static constexpr const char* kZAverWebHostVariable = "TALVENOR_ZAVER_WEB_HOST";

  // Every host at `origin` (which must be a valid origin).
  explicit PeerHosts(std::string origin = kDefaultOrigin);

  // The configuration the process environment gives.
  static PeerHosts current();
  // The configuration that `lookup` gives, by the rules above.
  static PeerHosts fromLookup(const ServiceHosts::Lookup& lookup);

  const std::string& pimOpenApiHost() const { return pimOpenApiHost_; }
  // The Pim open API's base: its host followed by "/", to which the calls'
  // paths are appended.
  std::string pimOpenApiBase() const { return pimOpenApiHost_ + "/"; }
  const std::string& pimPackageHost() const { return pimPackageHost_; }
  const std::string& pimWebHost() const { return pimWebHost_; }
  const std::string& pimOAuthHost() const { return pimOAuthHost_; }
  // The Pim OAuth pages' base: their host followed by "/oauth2.0/".
  std::string pimOAuthBase() const { return pimOAuthHost_ + "/oauth2.0/"; }
  // The Tribu hosts. The Tribu client keeps its own schemes (its calls go
  // over http or https by the token they carry), so it takes only the host
  // and port of these origins (hostAndPort).
  const std::string& tribuOAuthHost() const { return tribuOAuthHost_; }
  const std::string& tribuApiHost() const { return tribuApiHost_; }
  // The Tarra Chirp open API; its client, too, takes only the host and
  // port and speaks https.
  const std::string& chirpApiHost() const { return chirpApiHost_; }
  const std::string& tribuWidgetHost() const { return tribuWidgetHost_; }
  // The Tribu payment service and pay site (the older client's payments,
  // host and port only, like the other Tribu hosts).
  const std::string& tribuGraphHost() const { return tribuGraphHost_; }
  const std::string& tribuPayHost() const { return tribuPayHost_; }
  // The Iravezi Chirp OAuth server (its SDK takes host and port, over https).
  const std::string& iraveziChirpOAuthHost() const { return iraveziChirpOAuthHost_; }
  const std::string& pimReportHost() const { return pimReportHost_; }
  const std::string& pimPortalHost() const { return pimPortalHost_; }
  const std::string& pimPresenceHost() const { return pimPresenceHost_; }
  const std::string& pimConnectHost() const { return pimConnectHost_; }
  const std::string& zaverWebHost() const { return zaverWebHost_; }
  // The host name alone of an origin ("127.0.0.1" of "http://127.0.0.1:18931"),
  // what a reachability probe takes.
  static std::string hostName(const std::string& origin);
  // "host" or "host:port" of an origin.
  static std::string hostAndPort(const std::string& origin);

 private:
  std::string pimOpenApiHost_;
  std::string pimPackageHost_;
  std::string pimWebHost_;
  std::string pimOAuthHost_;
  std::string tribuOAuthHost_;
  std::string tribuApiHost_;
  std::string chirpApiHost_;
  std::string tribuWidgetHost_;
  std::string tribuGraphHost_;
  std::string tribuPayHost_;
  std::string iraveziChirpOAuthHost_;
  std::string pimReportHost_;
  std::string pimPortalHost_;
  std::string zaverWebHost_;
  std::string pimPresenceHost_;
  std::string pimConnectHost_;
};

}  // namespace talvenor
