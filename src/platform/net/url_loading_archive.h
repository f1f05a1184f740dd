// Keyed-archive forms of what URL loading produces: requests
// ("NSURLRequest"), responses ("NSURLResponse", "NSHTTPURLResponse") and
// errors ("NSError"), so that objects holding them can be archived. A
// request keeps its URL, method, header fields, body bytes, time-out and
// flags (not a body stream); a response its URL and what it was received
// with; an error its domain, code and user info.
//
// Thread safety: the functions are pure; register the classes once at
// start (registration itself is safe from any thread).
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/foundation/keyed_archive.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace talvenor::platform {

// Registers the four classes with the archive registry (once).
void registerURLLoadingArchiveClasses();
// Their names, for a decoder's allow-list.
std::set<std::string, std::less<>> URLLoadingArchiveClassNames();

// What to hand encodeObject for a request or a response (absent for none).
Value archivableURLRequest(const URLRequest& request);
Value archivableURLResponse(const URLResponseRef& response);
// What decodeObjectForKey gave back; nullopt / nullptr when the value is
// not a request / a response.
std::optional<URLRequest> URLRequestFromArchivedValue(const Value& value);
URLResponseRef URLResponseFromArchivedValue(const Value& value);

}  // namespace talvenor::platform
