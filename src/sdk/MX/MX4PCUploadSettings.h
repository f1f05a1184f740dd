// Where the analytics uploads go and the key of their cipher, read from the
// process environment:
//
//   TALVENOR_PIM_COLLECTOR_HOST   the collector's origin (http or https,
//                                 as ServiceHosts::normalizedOrigin reads
//                                 it); the path "/pimconnectutil/sdk" is
//                                 fixed. Default: TALVENOR_PEER_HOST, else
//                                 the local peer stand-in
//                                 http://127.0.0.1:18931
//   TALVENOR_PIM_ANALYTICS_KEY    the RC4 key of the cipher (the collector's
//                                 own 32-character key by default); never
//                                 logged
//
// A collector host that is no origin, or a key RC4 cannot take (longer
// than 512 bytes, with which no upload can be enciphered, so none is sent),
// stops the launch (LaunchSettings).
//
// Thread safety: a plain value; current() reads the environment
// (REQUIRES: nothing changes the environment meanwhile).
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

struct MX4PCUploadSettings {
  static constexpr const char* kCollectorHostVariable = "TALVENOR_PIM_COLLECTOR_HOST";
  static constexpr const char* kPeerHostVariable = "TALVENOR_PEER_HOST";
  static constexpr const char* kAnalyticsKeyVariable = "TALVENOR_PIM_ANALYTICS_KEY";
  static constexpr const char* kDefaultOrigin = "http://127.0.0.1:18931";
  static constexpr const char* kPath = "/pimconnectutil/sdk";

  std::string collectorOrigin;
  std::string analyticsKey;

  // The collector's endpoint: the origin and the fixed path.
  std::string endpoint() const { return collectorOrigin + kPath; }

  static MX4PCUploadSettings current();
  // Whether RC4 takes `key`: 1 to 512 bytes.
  static bool isUsableAnalyticsKey(std::string_view key);
};

}  // namespace talvenor
