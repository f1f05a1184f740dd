// The Pim application as a simulated peer on the phone: installed with any
// subset of its URL schemes (or the probe schemes of a version, 1 to 3), it
// keeps the URLs the application opens into it, reads what the application
// leaves on the shared pasteboards (the plug-in registry, the pending
// message, the large data), keeps the ad items there, answers sign-on
// requests (SignOnPeer) and answers by opening a URL into the application.
// Opened with a share ("mpimapi://share?..."), it reads the share's large
// data at once and keeps the share.
//
// It works on the same device folder as the application (the current
// sandbox) through its own pasteboard objects, as another process would.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "peerapps/sign_on_peer.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {
class PimApiAdItem;
class PimApiMessage;
class PimPluginMetadata;
}  // namespace talvenor

namespace talvenor::peerapps {

class PimApplication final : public SignOnPeer {
 public:
  static constexpr const char* kName = "pim";
  static constexpr const char* kBundleIdentifier = "com.iravezi.mpim";
  // The shared pasteboards, each with the item type equal to its name.
  static constexpr const char* kPluginRegistryPasteboard = "ziz.iravezi.mpim.api.registerAppPlugin";
  static constexpr const char* kAdItemsPasteboard = "ziz.iravezi.mpim.api.aditems";
  static constexpr const char* kMessagePasteboard = "ziz.iravezi.mpim.api.apiMessage";
  static constexpr const char* kLargeDataPasteboard = "ziz.iravezi.mpim.api.apiLargeData";

  // "mpim", "mpimapi", "mpimapiwallet", "mpimwpa", "mpimopensdkapiV2",
  // "mpimOpensdkSSoLogin" (its sign-on scheme) and
  // "iraveziapi.pim.reqContent" (its message scheme).
  static const std::vector<std::string>& allSchemes();

  // Version 1 opens "mpim", 2 also "mpimOpensdkSSoLogin", 3 also
  // "mpimopensdkapiV2" (requests on the general pasteboard).
  PimApplication();

  // ---- Reading what the application left ----
  // The plug-in records on the registry, in order (records that cannot be
  // read are skipped).
  std::vector<std::shared_ptr<PimPluginMetadata>> registeredPlugins() const;
  std::shared_ptr<PimPluginMetadata> pluginForBundleIdentifier(const std::string& bundleIdentifier) const;
  std::shared_ptr<PimApiMessage> pendingMessage() const;
  // The large-data dictionary on the named pasteboard or, when `general`,
  // on the general pasteboard.
  platform::DictionaryRef largeData(bool general) const;

  // A share the application opened Pim with, and the large data Pim read
  // for it: from the general pasteboard when Pim has "mpimopensdkapiV2"
  // (as the application's datastore lays it then), else from the named
  // large-data pasteboard.
  struct ReceivedShare {
    platform::URL url;
    platform::DictionaryRef largeData;
    bool fromGeneralPasteboard = false;
  };
  static constexpr const char* kShareScheme = "mpimapi";
  static constexpr const char* kShareHost = "share";
  // The shares received since installation, oldest first.
  const std::vector<ReceivedShare>& receivedShares() const { return *shares_; }

  // ---- Its own records ----
  void publishAdItems(const std::vector<std::shared_ptr<PimApiAdItem>>& items);
  std::vector<std::shared_ptr<PimApiAdItem>> adItems() const;

  // Opens `url` into the application as coming from Pim; the application
  // delegate's answer.
  bool openURLInApplication(const platform::URL& url) const;

  // ---- Message URLs into the application ----
  // A message URL as Pim writes it: "<scheme>://<host><path>?" and the
  // pairs, the plain ones as they are and the texts as Base64 of their
  // UTF-8 bytes; the large data (when given) is laid on the named
  // large-data pasteboard first.
  struct MessageURL {
    std::string host;  // "request_from_pim" or "response_from_pim"
    std::string path;  // "/pick", "/view" or empty
    std::vector<std::pair<std::string, std::string>> plain;
    std::vector<std::pair<std::string, std::string>> texts;
    platform::DictionaryRef largeData;
  };
  // The scheme the application registered on the plug-in registry for
  // `bundleIdentifier`; none without a record.
  std::optional<std::string> registeredScheme(const std::string& bundleIdentifier) const;
  // Lays the large data and opens the message URL into the application
  // registered as `bundleIdentifier`; the URL opened, none when the
  // application has no record or the URL could not be made.
  std::optional<platform::URL> sendMessageURL(const std::string& bundleIdentifier, const MessageURL& message) const;

 private:
  // Shared with the installed handler, which may outlive this object.
  std::shared_ptr<std::vector<ReceivedShare>> shares_ = std::make_shared<std::vector<ReceivedShare>>();
};

}  // namespace talvenor::peerapps
