// Keyed archiving of HTTP operations: the connection operation's fields
// and the response serializer.
#include <mutex>

#include "httpclient/HcHTTPRequestOperation.h"
#include "platform/foundation/cocoa_error.h"

namespace talvenor {

namespace {

constexpr std::string_view kResponseSerializerKey = "responseSerializer";

}  // namespace

void HcHTTPRequestOperation::encodeWithCoder(platform::KeyedArchiver& coder) const {
  HcURLConnectionOperation::encodeWithCoder(coder);
  // The base fields are written first, then the serializer under its own key.
  coder.encodeObject(platform::Value(responseSerializer()), kResponseSerializerKey);
}

bool HcHTTPRequestOperation::initWithCoder(platform::KeyedUnarchiver& coder) {
  // A base failure stops before the serializer is read.
  if (!HcURLConnectionOperation::initWithCoder(coder)) return false;
  const platform::Value stored = coder.decodeObjectForKey(kResponseSerializerKey);
  auto serializer = stored.asObjectOf<HcHTTPResponseSerializer>();
  // A stored value that is not a serializer counts as corrupt; an absent key keeps the
  // constructor's plain serializer.
  if (stored && !serializer) {
    coder.failWithError(
        platform::cocoaError(platform::NSCoderReadCorruptError, "The operation's response serializer is damaged."));
    return false;
  }
  // setResponseSerializer also forgets any cached response object and its error.
  if (serializer) setResponseSerializer(std::move(serializer));
  // An error already recorded on the coder, for example by the base, fails the decode too.
  return !coder.error();
}

void HcHTTPRequestOperation::registerArchiveClasses() {
  static std::once_flag once;
  // call_once registers the classes once, even when several constructors race; dependencies are
  // registered before this class.
  std::call_once(once, [] {
    HcURLConnectionOperation::registerArchiveClasses();
    HcHTTPResponseSerializer::registerArchiveClasses();
    platform::ArchiveClassRegistry::shared().registerClass(
        "HcHTTPRequestOperation", {{"HcURLConnectionOperation", "NSOperation", "NSObject"},
                                   [](const platform::Object& object, platform::KeyedArchiver& coder) {
                                     dynamic_cast<const HcHTTPRequestOperation&>(object).encodeWithCoder(coder);
                                   },
                                   [](platform::KeyedUnarchiver& coder) -> platform::ObjectRef {
                                     // Decoding starts from an empty request, which the base
                                     // initWithCoder then replaces from the archive.
                                     auto operation = operationWithRequest(platform::URLRequest());
                                     if (!operation->initWithCoder(coder)) return nullptr;
                                     return operation;
                                   }});
  });
}

std::set<std::string, std::less<>> HcHTTPRequestOperation::archiveClassNames() {
  auto names = HcURLConnectionOperation::archiveClassNames();
  // Both sets are merged, and the set drops names they share.
  names.merge(HcHTTPResponseSerializer::archiveClassNames());
  names.insert("HcHTTPRequestOperation");
  return names;
}

}  // namespace talvenor
