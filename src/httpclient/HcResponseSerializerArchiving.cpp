// The keyed-archive class records of the response serializers.
#include <mutex>

#include "httpclient/HcHTTPResponseSerializer.h"
#include "httpclient/HcJSONResponseSerializer.h"

namespace talvenor {

void HcHTTPResponseSerializer::registerArchiveClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = platform::ArchiveClassRegistry::shared();
    registry.registerArchivable<HcHTTPResponseSerializer>("HcHTTPResponseSerializer");
    registry.registerArchivable<HcJSONResponseSerializer>("HcJSONResponseSerializer",
                                                          {"HcHTTPResponseSerializer", "NSObject"});
  });
}

std::set<std::string, std::less<>> HcHTTPResponseSerializer::archiveClassNames() {
  return {"HcHTTPResponseSerializer", "HcJSONResponseSerializer"};
}

}  // namespace talvenor
