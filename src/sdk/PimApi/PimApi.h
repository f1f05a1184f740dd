// The Pim share API's face toward the Pim application: registering the
// application (the connection app id, the open id, the plug-in record on
// the registry pasteboard), testing which Pim features are installed,
// opening Pim, checking a link share before it is sent and turning URLs
// from Pim into messages.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"

namespace talvenor {

class PimApiMessage;
class PimApiOnlineStatusDelegate;

class PimApi final {
 public:
  static constexpr const char* kPimScheme = "mpim://";
  static constexpr const char* kApiScheme = "mpimapi://";
  static constexpr const char* kWalletScheme = "mpimapiwallet://";
  static constexpr const char* kWPAScheme = "mpimwpa://";
  // The longest title and description (characters), preview (bytes) and
  // URL (characters) a link share may have.
  static constexpr std::size_t kMaxTitleLength = 128;
  static constexpr std::size_t kMaxDescriptionLength = 512;
  static constexpr std::size_t kMaxPreviewBytes = 1048576;
  static constexpr std::size_t kMaxURLLength = 512;
  // At most this many icons go into the plug-in record.
  static constexpr std::size_t kMaxIcons = 2;

  PimApi() = delete;

  static void registerPimConnectAppId(std::optional<std::string> appId);
  static void registerPimConnectOpenId(std::optional<std::string> openId);
  // Builds the plug-in record of the main bundle (version, display name,
  // up to two icons, "icon.png" as the last resort) with `scheme`,
  // registers it and keeps the scheme.
  static void registerPluginWithId(const std::optional<std::string>& scheme);

  // Whether the message's object is a link fit to share; the first failing
  // test is logged. NO without a log for none.
  static bool checkPimApiURLMessage(const std::shared_ptr<PimApiMessage>& message);
  // Does nothing.
  static int sendMessage(const std::shared_ptr<PimApiMessage>& message);

  // The message a URL from Pim carries; none when it carries none.
  static std::shared_ptr<PimApiMessage> handleOpenURL(const std::optional<platform::URL>& url,
                                                      const std::optional<std::string>& sourceApplication,
                                                      const platform::Value& annotation);
  static std::shared_ptr<PimApiMessage> handleOpenURL(const std::optional<platform::URL>& url);

  static platform::ArrayRef getAdItemArray();

  static bool isPimInstalled();
  static bool isPimSupportApi();
  static bool isPimSupportApiForWallet();
  static bool isPimSupportApiForWPA();

  // Posts the task that asks the presence service about the numbers; the
  // delegate (not kept alive) hears the answer. Nothing is asked while
  // another task holds the running slot.
  static void getPimUinOnlineStatues(const platform::ArrayRef& pimUins,
                                     std::weak_ptr<PimApiOnlineStatusDelegate> delegate);

  // The web address of the Pim application's store page (a setting).
  static std::string getPimInstallURL();
  // Opens Pim naming the registered scheme ("mpim://sourceScheme=...").
  static bool openPimApp();
  // Whether the URL made from the dictionary's "url" text can be opened.
  static bool appCanOpenURL(const platform::DictionaryRef& dictionary);
};

}  // namespace talvenor
