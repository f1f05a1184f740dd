// Keyed archiving of operation managers: the base URL and both
// serializers; everything else takes its defaults when decoded.
#include <mutex>

#include "httpclient/HcHTTPRequestOperationManager.h"
#include "platform/foundation/archived_url.h"
#include "platform/foundation/cocoa_error.h"

namespace talvenor {

namespace {

constexpr std::string_view kBaseURLKey = "baseURL";
constexpr std::string_view kRequestSerializerKey = "requestSerializer";
constexpr std::string_view kResponseSerializerKey = "responseSerializer";

}  // namespace

// The serializers are stored as objects, and initWithCoder refuses an archive where either one is
// missing.
void HcHTTPRequestOperationManager::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObject(platform::ArchivedURL::value(baseURL_), kBaseURLKey);
  coder.encodeObject(platform::Value(requestSerializer_), kRequestSerializerKey);
  coder.encodeObject(platform::Value(responseSerializer_), kResponseSerializerKey);
}

// All three values are decoded and checked before any member changes, so a failed decode leaves
// the manager as it was. A missing baseURL key is accepted and gives no base URL, but a stored
// value that does not turn back into a URL counts as corrupt.
bool HcHTTPRequestOperationManager::initWithCoder(platform::KeyedUnarchiver& coder) {
  const platform::Value storedURL = coder.decodeObjectForKey(kBaseURLKey);
  auto baseURL = platform::ArchivedURL::url(storedURL);
  auto requestSerializer = coder.decodeObjectForKey(kRequestSerializerKey).asObjectOf<HcHTTPRequestSerializer>();
  auto responseSerializer = coder.decodeObjectForKey(kResponseSerializerKey).asObjectOf<HcHTTPResponseSerializer>();
  if ((storedURL && !baseURL) || !requestSerializer || !responseSerializer) {
    coder.failWithError(platform::cocoaError(platform::NSCoderReadCorruptError,
                                             "The manager's base URL or serializers are missing or damaged."));
    return false;
  }
  // initWithBaseURL resets every default, serializers included, so the decoded serializers must be
  // assigned after it or they would be overwritten.
  initWithBaseURL(std::move(baseURL));
  requestSerializer_ = std::move(requestSerializer);
  responseSerializer_ = std::move(responseSerializer);
  // An error the coder recorded during an earlier decode still makes this fail, even though the
  // checks above passed.
  return !coder.error();
}

// call_once makes repeated calls harmless. The URL and serializer classes are registered before
// the manager that contains them.
void HcHTTPRequestOperationManager::registerArchiveClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::ArchivedURL::registerArchiveClass();
    HcHTTPRequestSerializer::registerArchiveClasses();
    HcHTTPResponseSerializer::registerArchiveClasses();
    platform::ArchiveClassRegistry::shared().registerArchivable<HcHTTPRequestOperationManager>(
        "HcHTTPRequestOperationManager");
  });
}

// The union of the names a decoder must allow to read a manager with its URL and both serializers.
std::set<std::string, std::less<>> HcHTTPRequestOperationManager::archiveClassNames() {
  auto names = HcHTTPRequestSerializer::archiveClassNames();
  names.merge(HcHTTPResponseSerializer::archiveClassNames());
  names.insert(platform::ArchivedURL::kClassName);
  names.insert("HcHTTPRequestOperationManager");
  return names;
}

}  // namespace talvenor
