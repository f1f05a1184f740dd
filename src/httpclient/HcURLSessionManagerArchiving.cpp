// Keyed archiving of session managers: the session configuration under
// "sessionConfiguration"; decoding makes a fresh manager from it.
#include <mutex>

#include "httpclient/HcURLSessionManager.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/net/url_session_configuration_archive.h"

namespace talvenor {

namespace {

// The one key that both encode and decode use. If it changes, archives written under the old key
// decode with no stored value, and initWithCoder lets that through rather than reporting damage.
constexpr std::string_view kSessionConfigurationKey = "sessionConfiguration";

}  // namespace

void HcURLSessionManager::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // Only the configuration is written, as the archivable form of configuration_, so no other
  // manager state survives a round trip.
  coder.encodeObject(platform::archivableURLSessionConfiguration(configuration_), kSessionConfigurationKey);
}

bool HcURLSessionManager::initWithCoder(platform::KeyedUnarchiver& coder) {
  const platform::Value stored = coder.decodeObjectForKey(kSessionConfigurationKey);
  auto configuration = platform::URLSessionConfigurationFromArchivedValue(stored);
  // Only a value that is present but cannot be converted counts as corruption. A missing key gives
  // an empty stored value and goes on to initWithSessionConfiguration with no configuration.
  if (stored && !configuration) {
    // Failing on the coder and returning false makes the registered decode lambda answer nullptr
    // instead of a half-built manager.
    coder.failWithError(platform::cocoaError(platform::NSCoderReadCorruptError,
                                             "The session manager's configuration is damaged."));
    return false;
  }
  initWithSessionConfiguration(std::move(configuration));
  return true;
}

void HcURLSessionManager::registerArchiveClasses() {
  static std::once_flag once;
  // call_once keeps the registrations to one per process, even when several threads call this at
  // the same time.
  std::call_once(once, [] {
    platform::registerURLSessionConfigurationArchiveClass();
    platform::ArchiveClassRegistry::shared().registerClass(
        "HcURLSessionManager", {{"NSObject"},
                                [](const platform::Object& object, platform::KeyedArchiver& coder) {
                                  // The reference dynamic_cast throws std::bad_cast if the object
                                  // handed in is not an HcURLSessionManager.
                                  dynamic_cast<const HcURLSessionManager&>(object).encodeWithCoder(coder);
                                },
                                [](platform::KeyedUnarchiver& coder) -> platform::ObjectRef {
                                  std::shared_ptr<HcURLSessionManager> manager(new HcURLSessionManager());
                                  if (!manager->initWithCoder(coder)) return nullptr;
                                  return manager;
                                }});
  });
}

std::set<std::string, std::less<>> HcURLSessionManager::archiveClassNames() {
  // These are the two class names that registerArchiveClasses registers.
  return {"HcURLSessionManager", platform::kURLSessionConfigurationClassName};
}

}  // namespace talvenor
