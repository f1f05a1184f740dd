// The keyed-archive form of a URL session configuration
// ("NSURLSessionConfiguration"): its identifier, time-out, cache policy,
// additional header fields and flags, so that objects holding a session
// can archive how it was made.
//
// Thread safety: the functions are pure; registration is safe from any
// thread.
#pragma once

#include <optional>

#include "platform/foundation/keyed_archive.h"
#include "platform/net/url_session_configuration.h"

namespace talvenor::platform {

inline constexpr const char* kURLSessionConfigurationClassName = "NSURLSessionConfiguration";

// Registers the class with the archive registry (once).
void registerURLSessionConfigurationArchiveClass();
// What to hand encodeObject for a configuration.
Value archivableURLSessionConfiguration(const URLSessionConfiguration& configuration);
// What decodeObjectForKey gave back; nullopt when the value is not a
// configuration.
std::optional<URLSessionConfiguration> URLSessionConfigurationFromArchivedValue(const Value& value);

}  // namespace talvenor::platform
