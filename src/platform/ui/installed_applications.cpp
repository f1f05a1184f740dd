#include "platform/ui/installed_applications.h"

#include <algorithm>

#include "platform/foundation/text.h"

namespace talvenor::platform {

InstalledApplications::InstalledApplications() {
  install("com.apple.mobilesafari", {"http", "https"});
  install("com.apple.mobilemail", {"mailto"});
  install("com.apple.mobilephone", {"tel"});
  install("com.apple.MobileSMS", {"sms"});
  install("com.apple.AppStore", {"itms", "itms-apps", "itms-appss"});
}

void InstalledApplications::install(const std::string& bundleIdentifier, std::vector<std::string> urlSchemes) {
  uninstall(bundleIdentifier);
  for (auto& scheme : urlSchemes) scheme = lowercaseString(scheme);
  entries_.push_back({bundleIdentifier, std::move(urlSchemes)});
}

void InstalledApplications::uninstall(const std::string& bundleIdentifier) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.bundleIdentifier == bundleIdentifier; }),
                 entries_.end());
}

bool InstalledApplications::isInstalled(const std::string& bundleIdentifier) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.bundleIdentifier == bundleIdentifier; });
}

std::string InstalledApplications::applicationForURL(const URL& url) const {
  if (!url.scheme()) return {};
  std::string scheme = lowercaseString(*url.scheme());
  for (const Entry& e : entries_) {
    if (std::find(e.schemes.begin(), e.schemes.end(), scheme) != e.schemes.end()) return e.bundleIdentifier;
  }
  return {};
}

}  // namespace talvenor::platform
