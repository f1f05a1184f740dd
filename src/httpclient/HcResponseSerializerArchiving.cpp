// The keyed-archive class records of the response serializers.
#include <mutex>

#include "httpclient/HcCompoundResponseSerializer.h"
#include "httpclient/HcHTTPResponseSerializer.h"
#include "httpclient/HcImageResponseSerializer.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/HcPropertyListResponseSerializer.h"
#include "httpclient/HcXMLParserResponseSerializer.h"

namespace talvenor {

// Registers the base response serializer and its five subclasses once per process, guarded by the
// once_flag, so repeated calls register nothing more.
void HcHTTPResponseSerializer::registerArchiveClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = platform::ArchiveClassRegistry::shared();
    registry.registerArchivable<HcHTTPResponseSerializer>("HcHTTPResponseSerializer");
    // One chain, base serializer then NSObject, shared by all five subclasses below; only the base
    // is registered without one.
    const std::vector<std::string> subclassChain{"HcHTTPResponseSerializer", "NSObject"};
    registry.registerArchivable<HcJSONResponseSerializer>("HcJSONResponseSerializer", subclassChain);
    registry.registerArchivable<HcXMLParserResponseSerializer>("HcXMLParserResponseSerializer", subclassChain);
    registry.registerArchivable<HcPropertyListResponseSerializer>("HcPropertyListResponseSerializer", subclassChain);
    registry.registerArchivable<HcImageResponseSerializer>("HcImageResponseSerializer", subclassChain);
    registry.registerArchivable<HcCompoundResponseSerializer>("HcCompoundResponseSerializer", subclassChain);
  });
}

// Exactly the six names registered above, in a set with a transparent comparator so lookups may
// use a string_view; the two lists have to be kept in step when a serializer is added.
std::set<std::string, std::less<>> HcHTTPResponseSerializer::archiveClassNames() {
  return {"HcHTTPResponseSerializer",         "HcJSONResponseSerializer",  "HcXMLParserResponseSerializer",
          "HcPropertyListResponseSerializer", "HcImageResponseSerializer", "HcCompoundResponseSerializer"};
}

}  // namespace talvenor
