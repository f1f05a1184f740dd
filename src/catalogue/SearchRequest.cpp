/*
 * Sends one page of the keyword search as a form POST with a UTF-8 reply encoding. It reports
 * either the reply text or, through nullopt, a failure to the caller's handler.
 */
#include "catalogue/SearchRequest.h"

#include "shell/Unity.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/charset.h"

namespace talvenor {

void startSearchRequest(const std::string& keyword, int itemStart, double timeoutSeconds,
                        SearchReplyHandler handler) {
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getPlomiBooksList());
  request->setTimeOutSeconds(timeoutSeconds);
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  ReqProtocol::PostPlomiBooksListData(*request, std::to_string(kSearchListKind), kSearchPageSize, itemStart,
                                      keyword, Unity::getAttentionClassesInfo());
  // One handler is shared by both blocks. The completion block holds the request weakly, because a
  // strong capture would tie the request to its own block, and a request already gone reports "".
  auto shared = std::make_shared<SearchReplyHandler>(std::move(handler));
  std::weak_ptr<WireFormDataRequest> weakRequest = request;
  request->setCompletionBlock([shared, weakRequest] {
    auto finished = weakRequest.lock();
    // A reply that cannot be read as text counts as an empty one.
    (*shared)(finished ? finished->responseString().value_or("") : std::string());
  });
  request->setFailedBlock([shared] { (*shared)(std::nullopt); });
  request->startAsynchronous();
}

}  // namespace talvenor
