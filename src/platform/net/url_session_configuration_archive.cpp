/*
 * Makes a session configuration archivable by wrapping it in an Object whose class name is
 * registered with the archive class registry, along with an encoder and a decoder. The encoder
 * writes each field under its own key, and the decoder rebuilds a fresh configuration from those
 * keys. archivableURLSessionConfiguration wraps a configuration as a Value for archiving.
 * URLSessionConfigurationFromArchivedValue unwraps a decoded value back into a configuration.
 */
#include "platform/net/url_session_configuration_archive.h"

#include <mutex>

#include "platform/foundation/collections.h"

namespace talvenor::platform {

namespace {

// Holds its own copy of the configuration, so later changes to the caller's value do not reach the
// archive.
class ArchivedSessionConfiguration final : public Object {
 public:
  explicit ArchivedSessionConfiguration(URLSessionConfiguration configuration)
      : configuration(std::move(configuration)) {}
  std::string className() const override { return kURLSessionConfigurationClassName; }
  URLSessionConfiguration configuration;
};

void encodeConfiguration(const Object& object, KeyedArchiver& coder) {
  // The reference dynamic_cast throws std::bad_cast if the object is not this wrapper.
  const auto& configuration = dynamic_cast<const ArchivedSessionConfiguration&>(object).configuration;
  // An unset identifier writes no key, so decoding leaves it unset again.
  if (configuration.identifier) coder.encodeObject(Value(*configuration.identifier), "identifier");
  coder.encodeDouble(configuration.timeoutIntervalForRequest, "timeoutIntervalForRequest");
  coder.encodeInteger(static_cast<long long>(configuration.requestCachePolicy), "requestCachePolicy");
  auto headers = Dictionary::make();
  // Headers are stored as a dictionary keyed by field name.
  for (const auto& [name, value] : configuration.HTTPAdditionalHeaders) headers->setObject(Value(value), name);
  coder.encodeObject(Value(headers), "HTTPAdditionalHeaders");
  coder.encodeBool(configuration.HTTPShouldSetCookies, "HTTPShouldSetCookies");
  coder.encodeBool(configuration.URLCredentialStorageEnabled, "URLCredentialStorageEnabled");
  coder.encodeBool(configuration.allowsCellularAccess, "allowsCellularAccess");
  coder.encodeInteger(configuration.HTTPMaximumConnectionsPerHost, "HTTPMaximumConnectionsPerHost");
}

ObjectRef decodeConfiguration(KeyedUnarchiver& coder) {
  URLSessionConfiguration configuration;
  if (const auto* identifier = coder.decodeObjectForKey("identifier").asString()) {
    configuration.identifier = *identifier;
  }
  // The time-out and connection-count keys are read only when present, so archives without them
  // keep the defaults of 60 and 4.
  if (coder.containsValueForKey("timeoutIntervalForRequest")) {
    configuration.timeoutIntervalForRequest = coder.decodeDoubleForKey("timeoutIntervalForRequest");
  }
  const long long policy = coder.decodeIntegerForKey("requestCachePolicy");
  // A policy outside 0 through ReturnCacheDataDontLoad fails the whole decode with nullptr rather
  // than casting an invalid enum value.
  if (policy < 0 || policy > static_cast<long long>(URLRequestCachePolicy::ReturnCacheDataDontLoad)) return nullptr;
  configuration.requestCachePolicy = static_cast<URLRequestCachePolicy>(policy);
  if (auto headers = coder.decodeObjectForKey("HTTPAdditionalHeaders").asDictionary()) {
    headers->forEach([&configuration](const std::string& name, const Value& value) {
      // Header values that are not strings are dropped.
      if (value.isString()) configuration.HTTPAdditionalHeaders.emplace_back(name, value.stringValue());
    });
  }
  configuration.HTTPShouldSetCookies = coder.decodeBoolForKey("HTTPShouldSetCookies");
  configuration.URLCredentialStorageEnabled = coder.decodeBoolForKey("URLCredentialStorageEnabled");
  configuration.allowsCellularAccess = coder.decodeBoolForKey("allowsCellularAccess");
  if (coder.containsValueForKey("HTTPMaximumConnectionsPerHost")) {
    configuration.HTTPMaximumConnectionsPerHost =
        static_cast<int>(coder.decodeIntegerForKey("HTTPMaximumConnectionsPerHost"));
  }
  return std::make_shared<ArchivedSessionConfiguration>(std::move(configuration));
}

}  // namespace

void registerURLSessionConfigurationArchiveClass() {
  static std::once_flag once;
  // Repeated or concurrent calls register the class only once.
  std::call_once(once, [] {
    ArchiveClassRegistry::shared().registerClass(kURLSessionConfigurationClassName,
                                                 {{"NSObject"}, encodeConfiguration, decodeConfiguration});
  });
}

Value archivableURLSessionConfiguration(const URLSessionConfiguration& configuration) {
  return Value(std::make_shared<ArchivedSessionConfiguration>(configuration));
}

std::optional<URLSessionConfiguration> URLSessionConfigurationFromArchivedValue(const Value& value) {
  auto archived = value.asObjectOf<ArchivedSessionConfiguration>();
  // Values that do not hold this wrapper, including those from a failed decode, give nullopt.
  if (!archived) return std::nullopt;
  return archived->configuration;
}

}  // namespace talvenor::platform
