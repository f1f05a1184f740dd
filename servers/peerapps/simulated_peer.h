// What every simulated peer application shares: its bundle identifier and
// URL schemes, installing it with any subset of them into the phone's
// registry, and keeping the URLs the application opens into it.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/url.h"

namespace talvenor::peerapps {

class SimulatedPeer {
 public:
  SimulatedPeer(std::string bundleIdentifier, const std::vector<std::string>& allSchemes);
  SimulatedPeer(const SimulatedPeer&) = delete;
  SimulatedPeer& operator=(const SimulatedPeer&) = delete;

  // Installs the application with `schemes` (all when empty) and starts
  // keeping the URLs opened into it. False for a scheme it does not have.
  bool install(const std::vector<std::string>& schemes = {});
  void remove();
  // The URLs the application opened into it, oldest first.
  const std::vector<platform::URL>& receivedURLs() const { return *received_; }

  // Called with each URL opened into the application as it arrives
  // (after it is kept); kept by the installed handler, so it must not refer
  // to this object.
  using URLReader = std::function<void(const platform::URL&)>;

 protected:
  ~SimulatedPeer() = default;
  void setURLReader(URLReader reader) { *reader_ = std::move(reader); }

 private:
  const std::string bundleIdentifier_;
  const std::vector<std::string>& allSchemes_;
  // Shared with the handler left in the registry, which may outlive this
  // object.
  std::shared_ptr<std::vector<platform::URL>> received_ = std::make_shared<std::vector<platform::URL>>();
  std::shared_ptr<URLReader> reader_ = std::make_shared<URLReader>();
};

}  // namespace talvenor::peerapps
