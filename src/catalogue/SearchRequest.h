// The keyword search of the bank catalogue: one page of the e-book list
// service's "GetEbookForOrder.ashx" with "order" 4, ten entries a page, the
// one-based position of the page's first entry, the keyword as typed
// (form-encoded) and the followed categories as the file holds them when
// the request is made. The box sends the first page, the result list the
// further ones; each gives its own time-out.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvenor {

class WireFormDataRequest;

inline constexpr int kSearchPageSize = 10;
inline constexpr double kSearchFirstPageTimeout = 30;  // seconds
inline constexpr double kSearchNextPageTimeout = 10;   // seconds
// The list kind of search results, also the "order" the service is sent.
inline constexpr int kSearchListKind = 4;

// What a search request reports: the reply text (UTF-8) on success, or
// nullopt when the request failed.
using SearchReplyHandler = std::function<void(const std::optional<std::string>& replyText)>;

// Starts the request for the page whose first entry is `itemStart`
// (one-based); the handler runs on the main thread once it ends. The
// request is kept alive by the request engine until then.
void startSearchRequest(const std::string& keyword, int itemStart, double timeoutSeconds,
                        SearchReplyHandler handler);

}  // namespace talvenor
