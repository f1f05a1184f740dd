// Where the analytics uploads go and the key of their cipher, read from the
// process environment:
//
//   TALVENOR_PIM_COLLECTOR_HOST   the collector's origin (http or https);
//                                 the path "/pimconnectutil/sdk" is fixed.
//                                 Default: TALVENOR_PEER_HOST, else the
//                                 local peer stand-in http://127.0.0.1:18931
//   TALVENOR_PIM_ANALYTICS_KEY    the cipher key (the collector's own
//                                 32-character key by default); never logged
//
// Thread safety: a plain value; current() reads the environment
// (REQUIRES: nothing changes the environment meanwhile).
#pragma once

#include <string>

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
};

}  // namespace talvenor
