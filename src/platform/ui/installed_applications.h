// The registry of applications installed on the simulated phone and the
// URL schemes they open. It answers "can open" for Application::canOpenURL.
// The phone's own applications (web browser, mail, phone, messages, store)
// are installed from the start, and so is this application with the URL
// schemes its bundle declares; tests and the runner add peers.
//
// The peers installed live in the device folder (device_folder.h) as
// "installed-applications.plist", owner-only, so they survive a relaunch
// and every registry of the same sandbox sees the same applications. A
// peer running in this process may also leave a handler that receives the
// URLs the application opens with one of its schemes (Application::openURL
// delivers them on a later turn of the main loop); handlers live as long
// as this registry.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/url.h"

namespace talvenor::platform {

class InstalledApplications final {
 public:
  using URLHandler = std::function<void(const URL& url)>;

  InstalledApplications();

  // Installs (or replaces) an application with the URL schemes it opens,
  // and the handler of the URLs opened into it (none: they are only
  // recorded).
  void install(const std::string& bundleIdentifier, std::vector<std::string> urlSchemes, URLHandler handler = {});
  void uninstall(const std::string& bundleIdentifier);
  bool isInstalled(const std::string& bundleIdentifier) const;
  // The identifier of the application that opens the URL's scheme (schemes
  // compare without case), or empty when none does.
  std::string applicationForURL(const URL& url) const;
  // The handler the application left; empty when it has none.
  URLHandler handlerForApplication(const std::string& bundleIdentifier) const;

 private:
  struct Entry {
    std::string bundleIdentifier;
    std::vector<std::string> schemes;
  };
  // The system's applications, then the peers stored in the device folder.
  std::vector<Entry> entries() const;
  static Entry ownApplication();
  std::vector<Entry> storedPeers() const;
  void storePeers(const std::vector<Entry>& peers) const;

  std::vector<Entry> systemApplications_;
  std::map<std::string, URLHandler> handlers_;
};

}  // namespace talvenor::platform
