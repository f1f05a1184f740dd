/*
 * Registers a peer in the application's installed-applications registry with a subset of its
 * schemes. A handler is left there that records each URL opened into the peer and passes it to the
 * optional reader.
 */
#include "peerapps/simulated_peer.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/installed_applications.h"

namespace talvenor::peerapps {

SimulatedPeer::SimulatedPeer(std::string bundleIdentifier, const std::vector<std::string>& allSchemes)
    : bundleIdentifier_(std::move(bundleIdentifier)), allSchemes_(allSchemes) {}

bool SimulatedPeer::install(const std::vector<std::string>& schemes) {
  // An empty list stands for every scheme, and any scheme outside allSchemes_ fails before
  // anything is installed.
  const std::vector<std::string>& chosen = schemes.empty() ? allSchemes_ : schemes;
  for (const std::string& scheme : chosen) {
    if (std::find(allSchemes_.begin(), allSchemes_.end(), scheme) == allSchemes_.end()) return false;
  }
  platform::Application::sharedApplication()->installedApplications().install(
      bundleIdentifier_, chosen, [received = received_, reader = reader_](const platform::URL& url) {
        received->push_back(url);
        if (*reader) (*reader)(url);
      });
  return true;
}

void SimulatedPeer::remove() {
  platform::Application::sharedApplication()->installedApplications().uninstall(bundleIdentifier_);
}

}  // namespace talvenor::peerapps
