// The keyed-archive class records of the request serializers.
#include <mutex>

#include "httpclient/HcHTTPRequestSerializer.h"
#include "httpclient/HcJSONRequestSerializer.h"
#include "httpclient/HcPropertyListRequestSerializer.h"

namespace talvenor {

// Runs its registrations once per process however many callers reach it; the function-local
// once_flag makes later calls return without registering again.
void HcHTTPRequestSerializer::registerArchiveClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = platform::ArchiveClassRegistry::shared();
    registry.registerArchivable<HcHTTPRequestSerializer>("HcHTTPRequestSerializer");
    // The two subclasses are registered with a chain naming the base serializer and then NSObject,
    // while the base is registered with none.
    registry.registerArchivable<HcJSONRequestSerializer>("HcJSONRequestSerializer",
                                                         {"HcHTTPRequestSerializer", "NSObject"});
    registry.registerArchivable<HcPropertyListRequestSerializer>("HcPropertyListRequestSerializer",
                                                                 {"HcHTTPRequestSerializer", "NSObject"});
  });
}

// The same three names registered above, in a set with the transparent std::less<> comparator so
// it can be searched with a string_view without building a std::string.
std::set<std::string, std::less<>> HcHTTPRequestSerializer::archiveClassNames() {
  return {"HcHTTPRequestSerializer", "HcJSONRequestSerializer", "HcPropertyListRequestSerializer"};
}

}  // namespace talvenor
