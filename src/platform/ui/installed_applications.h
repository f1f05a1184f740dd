// The registry of applications installed on the simulated phone and the
// URL schemes they open. It answers "can open" for Application::canOpenURL.
// The phone's own applications (web browser, mail, phone, messages, store)
// are installed from the start; tests and the runner add peers.
//
// Thread safety: main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/url.h"

namespace talvenor::platform {

class InstalledApplications final {
 public:
  InstalledApplications();

  // Installs (or replaces) an application with the URL schemes it opens.
  void install(const std::string& bundleIdentifier, std::vector<std::string> urlSchemes);
  void uninstall(const std::string& bundleIdentifier);
  bool isInstalled(const std::string& bundleIdentifier) const;
  // The identifier of the application that opens the URL's scheme (schemes
  // compare without case), or empty when none does.
  std::string applicationForURL(const URL& url) const;

 private:
  struct Entry {
    std::string bundleIdentifier;
    std::vector<std::string> schemes;
  };
  std::vector<Entry> entries_;
};

}  // namespace talvenor::platform
