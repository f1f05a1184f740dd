/*
 * Builds the form POST that asks the web host for a free-banks offer, and reads the offer out of
 * its reply. The request comes back unstarted, so the caller attaches its completion block, starts
 * it, and then passes the response text to freeBanksOffer.
 */
#include "catalogue/FreeBanksRequest.h"

#include "shell/ReplyValue.h"
#include "codec/json/rd_json_categories.h"
#include "net/ReqProtocol.h"
#include "net/ReqUrl.h"
#include "platform/foundation/charset.h"

namespace talvenor {

std::shared_ptr<WireFormDataRequest> freeBanksRequest(int specialType, int terrace, int day, double timeoutSeconds) {
  auto request = WireFormDataRequest::requestWithURL(ReqUrl::getFreeBooksUrl());
  request->setTimeOutSeconds(timeoutSeconds);
  request->setDefaultResponseEncoding(static_cast<std::uint32_t>(platform::Encoding::UTF8));
  ReqProtocol::PostFreeBooks(*request, specialType, terrace, day);
  return request;
}

std::optional<platform::Value> freeBanksOffer(const std::optional<std::string>& replyText) {
  const platform::Value reply = JSONValue(replyText);
  // A reply counts only when "query"."run_number" reads as 1. Any other value, or a reply that
  // does not parse as JSON, leaves the offer absent.
  if (replyInteger(replyField(replyField(reply, "query"), "run_number")) != 1) return std::nullopt;
  return replyField(reply, "AppFreeEbook");
}

}  // namespace talvenor
