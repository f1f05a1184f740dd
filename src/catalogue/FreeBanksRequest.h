// The free-banks request of the web host ("Virude/ajax/AppFreeEbook.ashx"):
// a form POST of "SpecialType", "Terrace" and "time" (1 today's offer, 2
// tomorrow's), read as UTF-8; and the offer of its reply.
//
// Thread safety: main thread only (requests complete on the main thread).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/WireFormDataRequest.h"
#include "platform/foundation/value.h"

namespace talvenor {

inline constexpr int kTodaysOffer = 1;
inline constexpr int kTomorrowsOffer = 2;

// A request ready to start; the caller sets its blocks.
std::shared_ptr<WireFormDataRequest> freeBanksRequest(int specialType, int terrace, int day, double timeoutSeconds);

// The reply's "AppFreeEbook" when its "query"."run_number" is 1; absent
// otherwise (a reply that is not JSON included).
std::optional<platform::Value> freeBanksOffer(const std::optional<std::string>& replyText);

}  // namespace talvenor
